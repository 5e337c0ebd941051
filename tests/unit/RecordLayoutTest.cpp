/*
 * Checks the fixed binary layout of the operator's settings and their exchange as JSON. Strings
 * are stored as a length byte followed by a field of fixed capacity in the code page, and numbers
 * as four little-endian bytes. The same field table drives both JSON directions, so the tests can
 * compare two records through it. Offsets are written out as numbers here, so a moved field fails
 * the test even if writing and reading still agree with each other.
 */
#include "config/OperatorConfiguration.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace config;

TEST(ShortString, HoldsUpToItsCapacityInTheCodePage) {
    // The field covers bytes 2 to 8: one for the length and six for text. The 0xee filler in bytes
    // 1 and 9 reveals a write outside it.
    QByteArray record(30, '\xee');
    writeShortString(record, 2, 6, QStringLiteral("ab测试cd"));
    // 8 bytes in the code page, cut to 6; the rest of the field is zeroed.
    EXPECT_EQ(record.mid(2, 7).toHex(), QByteArray("0661 62b2 e2ca d4").replace(' ', ""));
    EXPECT_EQ(record[1], '\xee');
    EXPECT_EQ(record[9], '\xee');
    EXPECT_EQ(readShortString(record, 2, 6), QStringLiteral("ab测试"));

    QByteArray overlong(10, 'z');
    overlong[0] = 100; // a length byte beyond the capacity reads only the capacity
    EXPECT_EQ(readShortString(overlong, 0, 4), QStringLiteral("zzzz"));
}

TEST(ExecutableStructure, FieldsSitAtTheirOffsets) {
    OperatorConfiguration record;
    record.sTitle = QString(100, QLatin1Char('T'));
    record.ServerListURL3 = QStringLiteral("http://c/");
    // Four different bytes make the byte order visible: 0x01020304 must be stored as 04 03 02 01.
    record.nSkinSize = 0x01020304;
    record.nSkinOffset = -2;
    record.sAppName = QStringLiteral("游戏");
    record.nGMChannel = 77;
    record.sSdkChannel = QString(255, QLatin1Char('s'));
    const QByteArray bytes = record.toBytes();
    ASSERT_EQ(bytes.size(), 2332);
    EXPECT_EQ(static_cast<unsigned char>(bytes[101]), 100);
    EXPECT_EQ(bytes.mid(102, 100), QByteArray(100, 'T'));
    EXPECT_EQ(bytes[714], 9);
    EXPECT_EQ(bytes.mid(972, 8).toHex(), "04030201feffffff");
    EXPECT_EQ(bytes.mid(980, 5).toHex(), "04d3cecfb7");
    EXPECT_EQ(bytes.mid(1412, 4).toHex(), "4d000000");
    // The cast is needed because char may be signed, and 255 would then read as -1. The text fills
    // bytes 2076 to 2330, which leaves byte 2331 as a zero that rounds the size up to 2332, a
    // multiple of four.
    EXPECT_EQ(static_cast<unsigned char>(bytes[2075]), 255);
    EXPECT_EQ(bytes[2331], 0);

    const OperatorConfiguration back = OperatorConfiguration::fromBytes(bytes);
    EXPECT_EQ(fieldsToJson(back, OperatorConfiguration::fields()),
              fieldsToJson(record, OperatorConfiguration::fields()));
}

TEST(ExecutableStructure, JsonMembersAreCheckedBeforeUse) {
    // Capacity is counted in code page bytes, not characters: the eleven Chinese characters take
    // 22 bytes and exceed 20. The number 2147483648 is one more than a signed 32-bit integer
    // holds. Members that are left out are no error.
    const struct {
        const char* json;
        const char* problem; // empty when accepted
    } cases[] = {
        {R"({"sTitle":"测试","nGMNum":5})", ""},
        {R"({"sTitel":"x"})", "\"sTitel\" is not a known member"},
        {R"({"sAppName":"123456789012345678901"})", "\"sAppName\" is longer than 20 bytes"},
        {R"({"sAppName":"一二三四五六七八九十一"})", "\"sAppName\" is longer than 20 bytes"},
        {R"({"sAppName":5})", "\"sAppName\" must be a string"},
        {R"({"nGMNum":"5"})", "\"nGMNum\" must be a whole number"},
        {R"({"nGMNum":1.5})", "\"nGMNum\" must be a whole number"},
        {R"({"nGMNum":2147483648})", "\"nGMNum\" must be a whole number"},
    };
    for (const auto& c : cases) {
        OperatorConfiguration record;
        const auto status = fieldsFromJson(record, QJsonDocument::fromJson(c.json).object(),
                                           OperatorConfiguration::fields());
        if (*c.problem == '\0') {
            EXPECT_TRUE(status.ok()) << c.json;
        } else {
            ASSERT_FALSE(status.ok()) << c.json;
            EXPECT_TRUE(status.error().startsWith(QString::fromUtf8(c.problem)))
                << status.error().toStdString();
        }
    }
}
