/*
 * Pins the byte layout of LaunchRecord and its way through encryption and back. The layout test
 * compares the whole record with one assembled by hand, so a moved field or a stray byte fails it.
 */
#include "launch/LaunchRecord.h"

#include <gtest/gtest.h>

using namespace launch;

TEST(LaunchRecord, FieldsSitAtTheirOffsetsAndAllElseIsZero) {
    LaunchRecord r;
    r.ServerName = QString(40, QChar(u'区')); // 80 bytes in the code page, cut to 30
    r.ServerIP = QStringLiteral("127.0.0.1");
    r.ServerKey = QStringLiteral("KEYTEXT==");
    r.ResFolder = QStringLiteral("\\");
    r.ServerPort = 7000;
    r.FullScreen = true;
    r.Do3D = true;
    r.ScreenWidth = 1024;
    r.ScreenHeight = 768;
    r.InterfaceStyle = 1;
    r.ClientType = 2;
    r.AutoClientType = 3;
    r.AssistantKind = 4;
    const QByteArray b = r.toBytes();
    ASSERT_EQ(b.size(), 764);

    QByteArray expected(764, '\0');
    // Texts are stored as a length byte followed by their bytes. Here 30 bytes hold 15 whole
    // characters of two bytes each.
    expected[0] = 30;
    expected.replace(1, 30, QByteArray::fromHex("c7f8").repeated(15));
    expected[31] = 9;
    expected.replace(32, 9, "127.0.0.1");
    expected[62] = 9;
    expected.replace(63, 9, "KEYTEXT==");
    expected[196] = 0x01;
    expected[197] = 0x42;
    expected[297] = 1;
    expected[298] = '\\';
    // Numbers are little-endian: 7000 is 0x1b58, stored as 58 1b 00 00.
    expected.replace(348, 4, QByteArray::fromHex("581b0000"));
    expected[352] = 1;
    expected[354] = 1;
    expected.replace(356, 8, QByteArray::fromHex("0004000000030000"));
    expected[364] = 1;
    expected[372] = 2;
    expected[374] = 3;
    expected[375] = 9;
    expected[632] = 4;
    EXPECT_EQ(b.toHex(), expected.toHex());
}

TEST(LaunchRecord, EncipheredTextRoundTrips) {
    const config::KeyRing keys(config::BuildSettings::compiledIn());
    LaunchRecord r;
    r.ServerName = QStringLiteral("一区");
    r.ServerPort = 7100;
    r.WaitVBlank = true;
    const QByteArray text = keys.EncryptLaunchRecord(r.toBytes());
    EXPECT_EQ(text.size(), 1032);
    const auto back = DecryptLaunchRecord(text, keys);
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    // Comparing the bytes covers all stored fields at once.
    EXPECT_EQ(back->toBytes(), r.toBytes());

    // Text too short for a record must give an error, not a partly filled record.
    EXPECT_FALSE(DecryptLaunchRecord("c2hvcnQ=", keys).ok());
}
