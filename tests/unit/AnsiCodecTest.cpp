/*
 * Checks conversion between QString and byte text in a chosen code page. The ANSI functions follow
 * a process-wide setting, which these tests expect to be 936 at the start; those that change it
 * set it back at the end. fromCodePage instead takes the page as an argument.
 */
#include "os/AnsiCodec.h"

#include <gtest/gtest.h>

TEST(AnsiCodec, ConvertsInTheDefaultChineseCodePage) {
    ASSERT_EQ(os::ansiCodePage(), 936u);
    const struct {
        QString text;
        QByteArray ansi;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("abc"), QByteArray("abc")},
        {QStringLiteral("测试"), QByteArray::fromHex("b2e2cad4")},
        {QStringLiteral("游戏登陆器"), QByteArray::fromHex("d3cecfb7b5c7c2bdc6f7")},
    };
    for (const auto& c : cases) {
        // Compared as hex so that a mismatch prints readable bytes.
        EXPECT_EQ(os::toAnsi(c.text).toHex(), c.ansi.toHex()) << qPrintable(c.text);
        EXPECT_EQ(os::fromAnsi(c.ansi), c.text);
    }
}

TEST(AnsiCodec, UnrepresentableCharactersBecomeQuestionMarks) {
    // One '?' per character, a pair of surrogates included.
    EXPECT_EQ(os::toAnsi(QStringLiteral("a\u0e01\u0e02b")), QByteArray("a??b"));
    // U+1F600 takes two UTF-16 units but must give one '?', not two.
    EXPECT_EQ(os::toAnsi(QString::fromUcs4(U"x\U0001F600y")), QByteArray("x?y"));
    // A lead byte without its trail byte, and one at the end.
    EXPECT_EQ(os::fromAnsi(QByteArray::fromHex("b2")), QStringLiteral("?"));
    // Only the ff is replaced; the 42 behind it must not be swallowed as its trail byte.
    EXPECT_EQ(os::fromAnsi(QByteArray::fromHex("41ff42")), QStringLiteral("A?B"));
}

TEST(AnsiCodec, RefusesACodePageItCannotConvert) {
    EXPECT_FALSE(os::setAnsiCodePage(99999));
    // A refused page must leave the current one in force.
    EXPECT_EQ(os::ansiCodePage(), 936u);
    ASSERT_TRUE(os::setAnsiCodePage(1252));
    EXPECT_EQ(os::toAnsi(QStringLiteral("caf\u00e9")), QByteArray("caf\xe9"));
    ASSERT_TRUE(os::setAnsiCodePage(936));
}

TEST(AnsiCodec, ReadsTheChineseCodePagesWhateverTheProcessUses) {
    // A process page other than 936 shows that fromCodePage goes by its argument.
    ASSERT_TRUE(os::setAnsiCodePage(1252));
    EXPECT_EQ(os::fromCodePage(936, QByteArray::fromHex("b5c7c2bcb3c9b9a6")),
              QStringLiteral("登录成功"));
    // GB18030 reads GBK's two-byte text and adds four-byte sequences (Wine
    // has no GB18030).
    if (os::isAnsiCodePageSupported(os::kGb18030CodePage)) {
        EXPECT_EQ(os::fromCodePage(os::kGb18030CodePage, QByteArray::fromHex("b5c7c2bc8132ce39")),
                  QStringLiteral("登录\u0e01"));
    }
    EXPECT_EQ(os::fromCodePage(936, QByteArray::fromHex("41ff42")), QStringLiteral("A?B"));
    EXPECT_EQ(os::fromCodePage(936, QByteArray()), QString());
    // The process page is still 1252 here, where e9 is é.
    EXPECT_EQ(os::fromAnsi(QByteArray("caf\xe9")), QStringLiteral("caf\u00e9"));
    ASSERT_TRUE(os::setAnsiCodePage(936));
}
