/*
 * Checks the XXTEA pair against stored vectors, then by its own rules: output sizes, round trips
 * and refusals. Decryption answers an optional, so input it cannot accept shows as no value, not
 * as damaged bytes.
 */
#include "launch/Xxtea.h"

#include "support/Vectors.h"

#include <gtest/gtest.h>

using namespace launch;

TEST(Xxtea, ReproducesTheVectorsAndDecryptsThem) {
    for (const auto& item : testsupport::vectors("xxtea")) {
        const QJsonObject v = item.toObject();
        const QByteArray key = v[u"key_ascii"].toString().toLatin1();
        const QByteArray plain = testsupport::hexBytes(v, "plain");
        const QByteArray cipher = testsupport::hexBytes(v, "cipher");
        EXPECT_EQ(XxteaEncrypt(plain, key).toHex(), cipher.toHex());
        EXPECT_EQ(XxteaDecrypt(cipher, key).value_or("<none>").toHex(), plain.toHex());
    }
}

TEST(Xxtea, CarriesTheLengthInAnExtraWord) {
    const QByteArray key("HsUnbh05TE");
    EXPECT_TRUE(XxteaEncrypt("", key).isEmpty());
    EXPECT_EQ(XxteaEncrypt("a", key).size(), 8);
    // Five bytes take two four-byte words and the length a third: 12 bytes.
    EXPECT_EQ(XxteaEncrypt("abcde", key).size(), 12);
    for (int length = 1; length < 200; ++length) {
        const QByteArray plain(length, static_cast<char>(length));
        ASSERT_EQ(XxteaDecrypt(XxteaEncrypt(plain, key), key), plain) << length;
    }
}

TEST(Xxtea, RefusesCiphertextThatCannotBeAParameterFile) {
    const QByteArray key("HsUnbh05TE");
    EXPECT_FALSE(XxteaDecrypt(QByteArray(7, 'x'), key).has_value()); // not whole words
    EXPECT_FALSE(XxteaDecrypt(QByteArray(4, 'x'), key).has_value()); // no room for a length
    EXPECT_FALSE(XxteaDecrypt(XxteaEncrypt("some text", key), "wrong key").has_value());
}
