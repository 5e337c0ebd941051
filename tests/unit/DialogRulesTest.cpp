/*
 * Checks the input rules of the account dialogs and the list of screen resolutions. The rule
 * functions return an empty optional when input passes, or else a single refusal holding a field
 * name, a message and a style. Since one refusal is returned, the order of the rules is visible to
 * the user, and several rows break two rules at once to pin it. The resolution tests cover
 * building the list from display modes, choosing the preselected entry and parsing an entry back
 * into a size.
 */
#include "ui/dialogs/InputRules.h"
#include "ui/dialogs/ResolutionChoices.h"

#include <gtest/gtest.h>

namespace {

using ui::InputCheck;
using ui::InputRefusal;
using ui::RefusalStyle;

// Supplies readable text for failure messages. The explicit QString gives toStdString() a real
// string even where Qt is set to make + return a builder expression.
std::string describe(const InputCheck& check) {
    return check ? QString(check->field + QLatin1Char(' ') + check->message).toStdString()
                 : "passes";
}

// Notice refusals name the input they concern, while the Plain ones below leave the field empty.
// Both are compared in full with the result, so a wrong field fails a row as surely as a wrong
// message.
InputRefusal notice(const char* field, const char16_t* message) {
    return {QLatin1String(field), QString::fromUtf16(message), RefusalStyle::Notice};
}

InputRefusal plain(const char16_t* message) {
    return {QString(), QString::fromUtf16(message), RefusalStyle::Plain};
}

TEST(DialogRulesTest, RegistrationChecksStopAtTheFirstFailureInOrder) {
    // Unlike the missing and length refusals, this one has the Error style, so it cannot be built
    // with notice().
    const InputRefusal chinese{QStringLiteral("edID"), QStringLiteral("账号不支持中文."),
                               RefusalStyle::Error};
    // Lengths are taken after trimming: " abc " counts as three characters and is refused. The two
    // passwords are compared as typed, so a trailing blank in one of them is a mismatch.
    const struct {
        const char16_t *account, *password, *confirmation;
        InputCheck expected;
    } cases[] = {
        {u"", u"", u"", notice("edID", u"账号必须输入！")},
        {u"   ", u"pass", u"pass", notice("edID", u"账号必须输入！")},
        {u" abc ", u"pass", u"pass", notice("edID", u"账号长度必须大于4位！")},
        // Exactly four characters pass although the message says more than four.
        {u"abcd", u"pass", u"pass", std::nullopt},
        {u"abcd", u"  ", u"  ", notice("edPwd", u"密码不可为空！")},
        {u"abcd", u" abc", u" abc", notice("edPwd", u"密码长度必须大于4位！")},
        // Compared untrimmed.
        {u"abcd", u"pass", u"pass ", notice("edPwd", u"两次密码输入不一致！")},
        {u"玩家abcd", u"pass", u"pass", chinese},
        {u"ab〇cd", u"pass", u"pass", chinese},
        // The length rules come before the Chinese check.
        {u"玩家", u"pass", u"pass", notice("edID", u"账号长度必须大于4位！")},
        // Full-width letters and kana are outside the ranges.
        {u"ＡＢＣＤ", u"pass", u"pass", std::nullopt},
        {u"あいうえ", u"pass", u"pass", std::nullopt},
    };
    for (const auto& c : cases) {
        const InputCheck got =
            ui::checkNewAccount(QString::fromUtf16(c.account), QString::fromUtf16(c.password),
                                QString::fromUtf16(c.confirmation));
        // The account is printed because the rows have no names of their own.
        EXPECT_EQ(got, c.expected)
            << QString::fromUtf16(c.account).toStdString() << ": " << describe(got);
    }
}

TEST(DialogRulesTest, ChineseRangesIncludeTheirEndsAndNothingBeside) {
    // Neighbouring code units with opposite answers fix an edge: 0x2EF3 is in and 0x2EF4 is out.
    // 0x3007 is a range of one character, with both neighbours outside; it is the one inside
    // "ab〇cd" in the registration test. 0xFF21 is the full-width A that test accepts.
    const struct {
        char16_t unit;
        bool chinese;
    } cases[] = {{0x2E7F, false}, {0x2E80, true}, {0x2EF3, true},  {0x2EF4, false},
                 {0x3006, false}, {0x3007, true}, {0x3008, false}, {0x4DB5, true},
                 {0x4DB6, false}, {0x4E00, true}, {0x9FEF, true},  {0x9FF0, false},
                 {0xE5E9, false}, {0xE600, true}, {0xF900, true},  {0xFADA, false},
                 {0xFF21, false}, {u'a', false}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::containsChinese(QString(QChar(c.unit))), c.chinese)
            << std::hex << int(c.unit);
}

TEST(DialogRulesTest, PhoneRegistrationTrimsForLengthButNotForDigits) {
    // Shared by the rows that pass the length rule but contain something other than 0 to 9.
    const InputRefusal notDigits{QStringLiteral("edID"), QStringLiteral("手机号必须是数字."),
                                 RefusalStyle::Error};
    // Ten digits are refused and eleven pass. "1380013800a" also has eleven characters, so it gets
    // as far as the digit rule. The full-width digit shows that the rule takes ASCII digits only;
    // QChar::isDigit() would accept it. A blank code is reported against edPwd.
    const struct {
        const char16_t *phone, *code;
        InputCheck expected;
    } cases[] = {
        {u" ", u"123456", notice("edID", u"手机号必须输入！")},
        {u"1380013800", u"123456", notice("edID", u"手机号长度必须大于11位！")},
        {u"13800138000", u" ", notice("edPwd", u"密码不可为空！")},
        {u"13800138000", u"123456", std::nullopt},
        // A leading blank passes the length check and fails the digit check.
        {u" 13800138000", u"123456", notDigits},
        {u"1380013800a", u"123456", notDigits},
        {u"１3800138000", u"123456", notDigits}, // a full-width digit
    };
    for (const auto& c : cases) {
        const InputCheck got =
            ui::checkPhoneRegistration(QString::fromUtf16(c.phone), QString::fromUtf16(c.code));
        EXPECT_EQ(got, c.expected)
            << QString::fromUtf16(c.phone).toStdString() << ": " << describe(got);
    }
}

TEST(DialogRulesTest, PasswordChangeChecks) {
    // The values are account, old password, new password and its repetition. The new pair is
    // compared as typed, so "new1" and "new1 " differ, yet " same" counts as equal to the old
    // "same". Trimming both comparisons, or neither, would break a row.
    const struct {
        ui::PasswordChange input;
        InputCheck expected;
    } cases[] = {
        {{QStringLiteral(" "), QStringLiteral("old1"), QStringLiteral("new1"),
          QStringLiteral("new1")},
         plain(u"帐号必须输入")},
        {{QStringLiteral("player"), QStringLiteral(""), QStringLiteral("new1"),
          QStringLiteral("new1")},
         plain(u"旧密码必须输入")},
        {{QStringLiteral("player"), QStringLiteral("old1"), QStringLiteral(" "),
          QStringLiteral(" ")},
         plain(u"两次新密码必须输入且必须保持一致")},
        {{QStringLiteral("player"), QStringLiteral("old1"), QStringLiteral("new1"),
          QStringLiteral("new1 ")},
         plain(u"两次新密码必须输入且必须保持一致")},
        {{QStringLiteral("player"), QStringLiteral("same"), QStringLiteral(" same"),
          QStringLiteral(" same")},
         plain(u"密码修改时新旧密码不能完全一致")},
        {{QStringLiteral("player"), QStringLiteral("old1"), QStringLiteral("new1"),
          QStringLiteral("new1")},
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::checkPasswordChange(c.input), c.expected)
            << describe(ui::checkPasswordChange(c.input));
}

TEST(DialogRulesTest, PasswordRecoveryNamesTheFirstEmptyFieldInItsOwnOrder) {
    // The values follow the order of the struct's members, where each answer comes right after its
    // question. The checks run in a different order, so the two must not be confused when a field
    // is added.
    const ui::PasswordRecovery full{QStringLiteral("player"), QStringLiteral("1990-01-01"),
                                    QStringLiteral("q1"),     QStringLiteral("a1"),
                                    QStringLiteral("q2"),     QStringLiteral("a2"),
                                    QStringLiteral("newpass")};
    EXPECT_EQ(ui::checkPasswordRecovery(full), std::nullopt);
    const struct {
        // A pointer to member lets one loop blank a different field in each row.
        QString ui::PasswordRecovery::*field;
        const char16_t* message;
    } cases[] = {{&ui::PasswordRecovery::account, u"帐号不能为空"},
                 {&ui::PasswordRecovery::birthday, u"生日不能为空"},
                 {&ui::PasswordRecovery::question1, u"问题1不能为空"},
                 {&ui::PasswordRecovery::question2, u"问题2不能为空"},
                 {&ui::PasswordRecovery::answer1, u"答案1不能为空"},
                 {&ui::PasswordRecovery::answer2, u"答案2不能为空"},
                 {&ui::PasswordRecovery::newPassword, u"新密码不能为空"}};
    for (const auto& c : cases) {
        // Starting from a complete copy leaves one blank field per row, so the message can have no
        // other cause. Two spaces are used to show that blank counts as empty.
        ui::PasswordRecovery input = full;
        input.*c.field = QStringLiteral("  ");
        EXPECT_EQ(ui::checkPasswordRecovery(input), plain(c.message))
            << describe(ui::checkPasswordRecovery(input));
    }
    // Question two is checked before answer one.
    ui::PasswordRecovery both = full;
    // The loop cannot reveal the order, as it blanks one field at a time; two empty fields can.
    both.answer1.clear();
    both.question2.clear();
    EXPECT_EQ(ui::checkPasswordRecovery(both), plain(u"问题2不能为空"));
}

TEST(DialogRulesTest, ResolutionListFromDisplayModes) {
    using Modes = std::vector<os::DisplayMode>;
    // Sorting has to be numeric. As text, 1280x1024 would come before 1280x720, and 800x600 would
    // come last instead of first. The two fallback sizes appear when no mode is left after
    // filtering, whether the input was empty or held narrow modes alone; they are not added to a
    // list that already has an entry, as the last row shows.
    const struct {
        const char* name;
        Modes modes;
        QStringList expected;
    } cases[] = {
        {"sorted by width then height, each size once, 640 and narrower left out",
         {{1920, 1080},
          {640, 480},
          {1280, 1024},
          {1920, 1080},
          {1280, 720},
          {800, 600},
          {1280, 1024},
          {1920, 1200}},
         {QStringLiteral("800x600"), QStringLiteral("1280x720"), QStringLiteral("1280x1024"),
          QStringLiteral("1920x1080"), QStringLiteral("1920x1200")}},
        {"only narrow modes",
         {{640, 480}, {320, 200}},
         {QStringLiteral("800x600"), QStringLiteral("1024x768")}},
        {"no modes", {}, {QStringLiteral("800x600"), QStringLiteral("1024x768")}},
        {"one screen size", {{1280, 1024}}, {QStringLiteral("1280x1024")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::resolutionItems(c.modes), c.expected) << c.name;
}

// The three lists separate the steps of the choice. 1366x768 is missing from the first, so its
// 1024x768 at index 1 is taken. The second has neither the wanted size nor that default, which
// leaves index 0.
TEST(DialogRulesTest, CurrentSizeElse1024x768ElseTheFirstItem) {
    const QStringList withDefault = {QStringLiteral("800x600"), QStringLiteral("1024x768"),
                                     QStringLiteral("1280x1024")};
    const QStringList withoutDefault = {QStringLiteral("1280x720"), QStringLiteral("1920x1080")};
    EXPECT_EQ(ui::resolutionIndexFor(withDefault, 1280, 1024), 2);
    EXPECT_EQ(ui::resolutionIndexFor(withDefault, 1366, 768), 1);
    EXPECT_EQ(ui::resolutionIndexFor(withoutDefault, 1024, 768), 0);
    // An empty list has no first item, so the result is -1 and callers must not index with it
    // unchecked.
    EXPECT_EQ(ui::resolutionIndexFor({}, 1024, 768), -1);
}

// The accepted form is the one resolutionItems produces. Text without a separator or without
// numbers gives an empty optional rather than a zero size.
TEST(DialogRulesTest, ResolutionTextsReadBack) {
    EXPECT_EQ(ui::parseResolution(QStringLiteral("1920x1080")), QSize(1920, 1080));
    EXPECT_EQ(ui::parseResolution(QStringLiteral("1920")), std::nullopt);
    EXPECT_EQ(ui::parseResolution(QStringLiteral("axb")), std::nullopt);
}

} // namespace
