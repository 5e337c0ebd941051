/*
 * Checks that SixBitCodec turns bytes into text and back without loss, and that UserEntry writes
 * its fields at fixed byte offsets. The codec cases go from stored vectors, each with its own
 * alphabet, to round trips with the alphabet from the build settings, and then to joined, broken
 * and partial text. The UserEntry case builds a whole record, looks at single bytes and reads one
 * field back.
 */
#include "gate/SixBitCodec.h"

#include "config/BuildSettings.h"
#include "gate/UserEntry.h"
#include "support/Vectors.h"

#include <gtest/gtest.h>

using gate::SixBitCodec;

namespace {
SixBitCodec codec() {
    return SixBitCodec(config::BuildSettings::compiledIn().GateAlphabet);
}
} // namespace

TEST(SixBitCodec, ReproducesTheVectors) {
    for (const auto& item : testsupport::vectors("gate_six_bit")) {
        const QJsonObject v = item.toObject();
        const SixBitCodec vectorCodec(v[u"alphabet"].toString().toLatin1());
        const QByteArray bytes = testsupport::hexBytes(v, "bytes");
        const QByteArray text = v[u"text"].toString().toLatin1();
        EXPECT_EQ(vectorCodec.encode(bytes), text);
        EXPECT_EQ(vectorCodec.decode(text).toHex(), bytes.toHex());
    }
}

TEST(SixBitCodec, RoundTripsEveryLengthWithFourCharactersPerGroup) {
    const SixBitCodec c = codec();
    // The range meets each remainder of a division by three many times, so full groups and both
    // kinds of padding are covered. A length of 4 gives 4 * ((4 + 2) / 3) = 8 characters, and a
    // length of 0 gives none.
    for (int length = 0; length <= 300; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(i * 101 + length);
        const QByteArray text = c.encode(bytes);
        ASSERT_EQ(text.size(), 4 * ((length + 2) / 3)) << length;
        ASSERT_EQ(c.decode(text), bytes) << length;
    }
    EXPECT_TRUE(c.encode("a").endsWith("=="));
    EXPECT_TRUE(c.encode("ab").endsWith("=") && !c.encode("ab").endsWith("=="));
    EXPECT_FALSE(c.encode("abc").contains('='));
    EXPECT_EQ(c.encode(QByteArray(32, 'x')).size(), 44);
}

TEST(SixBitCodec, DecodingSkipsLineBreaksAndContinuesAfterPadding) {
    const SixBitCodec c = codec();
    const QByteArray first = c.encode("hello"), second = c.encode("world!");
    // Five bytes encode to eight characters ending in one "=", so the padding here stands in the
    // middle of the text. Decoding must close that group and start a new one.
    EXPECT_EQ(c.decode(QByteArray(first + second)), "helloworld!");
    EXPECT_EQ(c.decode(QByteArray(first + "\r\n" + second + "\n")), "helloworld!");
    EXPECT_EQ(c.decode(QByteArray(second + "ab")), "world!"); // a trailing partial group is ignored
}

TEST(SixBitCodec, StringsTravelAsUtf8) {
    const SixBitCodec c = codec();
    EXPECT_EQ(c.EncodeString(QString()), QByteArray());
    EXPECT_EQ(c.DecodeString(QByteArray()), QString());
    EXPECT_EQ(c.EncodeString(QStringLiteral("服务器")).size(), 12); // 9 UTF-8 bytes
    EXPECT_EQ(c.DecodeString(c.EncodeString(QStringLiteral("账号 abc"))),
              QStringLiteral("账号 abc"));
}

TEST(UserEntry, FieldsSitAtTheirOffsets) {
    gate::UserEntry entry;
    entry.sAccount = QStringLiteral("player0001");
    entry.sEMail = QString(40, QLatin1Char('e'));
    entry.sMobilePhone = QStringLiteral("13800000000");
    const QByteArray bytes = entry.toBytes();
    ASSERT_EQ(bytes.size(), 249);
    // A length byte comes before the characters: 10 at offset 0, then the text from offset 1. The
    // mail address has its length at 208 and fills 209 to 248, the end of the record.
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes.mid(1, 10), "player0001");
    EXPECT_EQ(bytes[152], 11);
    EXPECT_EQ(bytes[208], 40);
    EXPECT_EQ(bytes.right(40), QByteArray(40, 'e'));
    EXPECT_EQ(gate::UserEntry::fromBytes(bytes).sMobilePhone, QStringLiteral("13800000000"));
}
