/*
 * Checks the Blowfish functions against stored vectors and by round trips, then the string, stream
 * and KeyRing functions built on them. The nonce comes from a function passed to the encryption,
 * so vector tests can fix it while the others leave it out and get a fresh one. The nonce takes up
 * the first eight bytes of the ciphertext, which explains the sizes expected throughout.
 */
#include "config/BuildSettings.h"
#include "config/KeyRing.h"
#include "crypto/CipherWrappers.h"
#include "support/Vectors.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace crypto;
using config::BuildSettings;
using config::KeyRing;

namespace {

// The lambda holds its own copy of the nonce, so the source may outlive the argument.
NonceSource fixedNonce(const QByteArray& nonce) {
    return [nonce] { return nonce; };
}

// The password must not be empty, since fromPassword then has no key to give.
BlowfishKey keyFor(const QString& password) {
    return BlowfishKey::fromPassword(password).value();
}

} // namespace

TEST(BlowfishConstruction, ReproducesEveryVector) {
    for (const auto& item : testsupport::vectors("blowfish_construction")) {
        const QJsonObject v = item.toObject();
        const QString password = v[u"password"].toString();
        const QByteArray plain = testsupport::hexBytes(v, "plain");
        const QByteArray cipher = testsupport::hexBytes(v, "cipher");
        const BlowfishKey key = keyFor(password);
        SCOPED_TRACE(QStringLiteral("password length %1, plain length %2")
                         .arg(password.size())
                         .arg(plain.size())
                         .toStdString());
        // Comparing in hex makes a mismatch readable in the test output.
        EXPECT_EQ(
            blowfishEncrypt(plain, key, fixedNonce(testsupport::hexBytes(v, "nonce"))).toHex(),
            cipher.toHex());
        EXPECT_EQ(blowfishDecrypt(cipher, key).toHex(), plain.toHex());
    }
}

TEST(BlowfishConstruction, ReproducesStringVectors) {
    for (const auto& item : testsupport::vectors("blowfish_strings")) {
        const QJsonObject v = item.toObject();
        const BlowfishKey key = keyFor(v[u"password"].toString());
        const QString text = v[u"text"].toString();
        const QByteArray base64 = v[u"base64"].toString().toLatin1();
        EXPECT_EQ(BlowfishEncryptString(text, key, fixedNonce(testsupport::hexBytes(v, "nonce"))),
                  base64);
        EXPECT_EQ(BlowfishDecryptString(base64, key), text);
    }
}

TEST(BlowfishConstruction, RoundTripsEveryLengthWithTheRightSize) {
    const BlowfishKey key = keyFor(QStringLiteral("round-trip"));
    for (int length = 0; length <= 300; ++length) {
        QByteArray plain(length, Qt::Uninitialized);
        // fillRange counts 32-bit words, so up to three last bytes stay as they were: length 7
        // fills four. The round trip has to hold for whatever they contain.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(plain.data()), length / 4);
        const QByteArray cipher = blowfishEncrypt(plain, key);
        // An empty text stays empty, without even a nonce; 300 bytes become 308.
        ASSERT_EQ(cipher.size(), length == 0 ? 0 : length + 8) << length;
        ASSERT_EQ(blowfishDecrypt(cipher, key), plain) << length;
    }
}

TEST(BlowfishConstruction, FreshNonceGivesDifferentCiphertexts) {
    const BlowfishKey key = keyFor(QStringLiteral("nonce"));
    const QByteArray plain(764, 'x');
    const QByteArray first = blowfishEncrypt(plain, key);
    const QByteArray second = blowfishEncrypt(plain, key);
    EXPECT_NE(first, second);
    EXPECT_EQ(blowfishDecrypt(first, key), plain);
    EXPECT_EQ(blowfishDecrypt(second, key), plain);
}

TEST(BlowfishConstruction, KeyIsRawUpTo28CharactersThenHashed) {
    EXPECT_FALSE(BlowfishKey::fromPassword(QString()).has_value());
    // A password counts as UTF-16, so 28 characters are 56 bytes, the longest key Blowfish takes.
    // With 29 it would be 58 bytes, and a 20-byte hash is used instead.
    EXPECT_EQ(keyFor(QString(28, QLatin1Char('x'))).bytes().size(), 56);
    EXPECT_EQ(keyFor(QString(29, QLatin1Char('x'))).bytes().size(), 20);
    // The explicit length is needed because the expected bytes contain zeros.
    EXPECT_EQ(keyFor(QStringLiteral("ab")).bytes(), QByteArray("a\0b\0", 4));
}

TEST(BlowfishConstruction, TruncatedCiphertextDecryptsToNothingOrShort) {
    const BlowfishKey key = keyFor(QStringLiteral("short"));
    // Up to eight bytes there is nothing beyond the nonce; 11 bytes leave 3 of text.
    for (int length = 1; length <= 8; ++length)
        EXPECT_TRUE(blowfishDecrypt(QByteArray(length, 'n'), key).isEmpty()) << length;
    EXPECT_EQ(blowfishDecrypt(QByteArray(11, 'n'), key).size(), 3);
}

TEST(CipherWrappers, DecryptStringDropsAFinalOddByte) {
    const BlowfishKey key = keyFor(QStringLiteral("odd"));
    // Three bytes make one UTF-16 unit, 'a', and a lone 'b' byte that is dropped.
    const QByteArray base64 = BlowfishEncryptMemory(QByteArray("a\0b", 3), key);
    EXPECT_EQ(BlowfishDecryptString(base64, key), QStringLiteral("a"));
}

TEST(CipherWrappers, DecryptStreamAppendsAtTheCurrentPosition) {
    const BlowfishKey key = keyFor(QStringLiteral("stream"));
    QByteArray plain(5000, Qt::Uninitialized);
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 7);
    QByteArray cipherBytes = blowfishEncrypt(plain, key);
    QBuffer cipher(&cipherBytes);
    cipher.open(QIODevice::ReadOnly);
    cipher.seek(100); // the stream is read from its start regardless
    QByteArray outBytes("head");
    QBuffer out(&outBytes);
    // Rewinding or truncating the output would lose "head", which is already in the buffer.
    out.open(QIODevice::WriteOnly | QIODevice::Append);
    ASSERT_TRUE(BlowfishDecryptStream(cipher, out, key));
    EXPECT_EQ(outBytes, "head" + plain);
}

TEST(KeyRing, MasterStringsAndLaunchRecordsUseTheirKeys) {
    const KeyRing keys(BuildSettings::compiledIn());
    const QByteArray cached = keys.MasterEncryptString(QStringLiteral("服务器列表"));
    EXPECT_EQ(keys.MasterDecryptString(cached), QStringLiteral("服务器列表"));
    EXPECT_NE(BlowfishDecryptString(cached, keys.LaunchKey()), QStringLiteral("服务器列表"));
    // 764 bytes and the 8-byte nonce make 772, which Base64 turns into 258 groups of four, or 1032
    // characters.
    EXPECT_EQ(keys.EncryptLaunchRecord(QByteArray(764, '\0')).size(), 1032);
    // The address shows that byName hands out the ring's own key and not a copy.
    EXPECT_EQ(keys.byName(QStringLiteral("SkinKey")), &keys.SkinKey());
    EXPECT_EQ(keys.byName(QStringLiteral("NoSuchKey")), nullptr);
}
