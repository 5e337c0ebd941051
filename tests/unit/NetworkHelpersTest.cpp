/*
 * Checks the address search, the choice among resolved addresses, host lookup and the conversion
 * of a local time to Unix time. Most cases run on fixed values; only the ResolveHost test depends
 * on the machine's resolver. Where no IPv4 address is found, the result is an empty string and not
 * an error.
 */
#include "system/NetworkHelpers.h"

#include <QTimeZone>
#include <gtest/gtest.h>

TEST(NetworkHelpers, FindsAnIPv4AddressAnywhereInTheText) {
    const struct {
        const char* text;
        bool isAddress;
    } cases[] = {
        {"10.0.0.1", true},  {"255.255.255.255", true}, {"abc192.168.1.1xyz", true},
        {"256.1.1.1", true}, {"1.2.3", false},          {"gate.example.com", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys::IsIPv4Address(QString::fromLatin1(c.text)), c.isAddress) << c.text;
}

TEST(NetworkHelpers, TheLastIPv4AddressOfTheAnswerIsTheResult) {
    const auto answer = [](std::initializer_list<const char*> addresses) {
        QList<QHostAddress> list;
        for (const char* address : addresses)
            list.append(QHostAddress(QString::fromLatin1(address)));
        return list;
    };
    const struct {
        QList<QHostAddress> answer;
        const char* result;
    } cases[] = {
        {answer({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), "10.0.0.3"},
        {answer({"10.0.0.9", "::1", "10.0.0.1"}), "10.0.0.1"},
        {answer({"10.0.0.9", "10.0.0.1", "fe80::1"}), "10.0.0.1"}, // IPv6 is no answer here
        {answer({"::1"}), ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys::LastIPv4Address(c.answer), QString::fromLatin1(c.result)) << c.result;
}

TEST(NetworkHelpers, ResolvesToTheLastIPv4AddressOrNothing) {
    EXPECT_EQ(sys::ResolveHost(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(sys::ResolveHost(QStringLiteral("127.0.0.9")), QStringLiteral("127.0.0.9"));
    // The ending .invalid is reserved and never names a real host, so the lookup has to fail.
    EXPECT_TRUE(sys::ResolveHost(QStringLiteral("no-such-host.invalid")).isEmpty());
}

TEST(NetworkHelpers, RequestTimeIsTheUnixTimeInAnyZone) {
    // Berlin is one hour ahead of UTC in December and Shanghai eight, so 12:00 and 19:00 are both
    // 11:00 UTC and must give the same number.
    const QDateTime moment(QDate(2026, 12, 15), QTime(12, 0),
                           QTimeZone(QByteArray("Europe/Berlin")));
    EXPECT_EQ(sys::LocalToUnixTime(moment), 1797332400);
    const QDateTime china(QDate(2026, 12, 15), QTime(19, 0),
                          QTimeZone(QByteArray("Asia/Shanghai")));
    EXPECT_EQ(sys::LocalToUnixTime(china), 1797332400);
}
