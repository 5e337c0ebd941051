#include "system/NetworkHelpers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(NetworkHelpers, FindsAnIPv4AddressAnywhereInTheText) {
    const struct {
        const char* text;
        bool isAddress;
    } cases[] = {
        {"10.0.0.1", true},        {"255.255.255.255", true}, {"abc192.168.1.1xyz", true},
        {"256.1.1.1", true},       {"1.2.3", false},          {"gate.example.com", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys::IsIPv4Address(QString::fromLatin1(c.text)), c.isAddress) << c.text;
}

TEST(NetworkHelpers, ResolvesToTheLastIPv4AddressOrNothing) {
    EXPECT_EQ(sys::ResolveHost(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(sys::ResolveHost(QStringLiteral("127.0.0.9")), QStringLiteral("127.0.0.9"));
    EXPECT_TRUE(sys::ResolveHost(QStringLiteral("no-such-host.invalid")).isEmpty());
}

TEST(NetworkHelpers, RequestTimeIsTheUnixTimeInAnyZone) {
    const QDateTime moment(QDate(2026, 12, 15), QTime(12, 0), QTimeZone(QByteArray("Europe/Berlin")));
    EXPECT_EQ(sys::LocalToUnixTime(moment), 1797332400);
    const QDateTime china(QDate(2026, 12, 15), QTime(19, 0), QTimeZone(QByteArray("Asia/Shanghai")));
    EXPECT_EQ(sys::LocalToUnixTime(china), 1797332400);
}
