/*
 * Judges the text typed into the account forms and returns either the first refusal or nothing.
 * The checks keep no state and run from top to bottom, so the order of the tests decides which
 * message the player gets. Emptiness is judged on trimmed text through blank(), while the input
 * itself is left as typed. The small builders notice() and plain() fix the style, and plain()
 * names no box to focus.
 */
#include "ui/dialogs/InputRules.h"

#include <array>
#include <utility>

namespace ui {

namespace {

InputRefusal notice(const char* field, const QString& message) {
    return {QLatin1String(field), message, RefusalStyle::Notice};
}

InputRefusal plain(const QString& message) {
    return {QString(), message, RefusalStyle::Plain};
}

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

// Works on single UTF-16 units, so a character above U+FFFF is seen as two surrogates, which lie
// in none of the ranges. U+4E2D falls within 0x4E00 to 0x9FEF and gives true; empty text gives
// false.
bool containsChinese(const QString& text) {
    static constexpr std::array<std::pair<char16_t, char16_t>, 13> ranges = {{
        {0x2E80, 0x2EF3},
        {0x2F00, 0x2FD5},
        {0x2FF0, 0x2FFB},
        {0x3007, 0x3007},
        {0x3105, 0x312F},
        {0x31A0, 0x31BA},
        {0x31C0, 0x31E3},
        {0x3400, 0x4DB5},
        {0x4E00, 0x9FEF},
        {0xE400, 0xE5E8},
        {0xE600, 0xE6CF},
        {0xE815, 0xE86F},
        {0xF900, 0xFAD9},
    }};
    for (const QChar c : text)
        for (const auto& [first, last] : ranges)
            if (c.unicode() >= first && c.unicode() <= last)
                return true;
    return false;
}

InputCheck checkNewAccount(const QString& account, const QString& password,
                           const QString& confirmation) {
    if (blank(account))
        return notice("edID", QStringLiteral("账号必须输入！"));
    if (account.trimmed().size() < 4)
        return notice("edID", QStringLiteral("账号长度必须大于4位！"));
    if (blank(password))
        return notice("edPwd", QStringLiteral("密码不可为空！"));
    if (password.trimmed().size() < 4)
        return notice("edPwd", QStringLiteral("密码长度必须大于4位！"));
    // Compared untrimmed: "abcd" and "abcd " are different passwords here.
    if (password != confirmation)
        return notice("edPwd", QStringLiteral("两次密码输入不一致！"));
    // Tested last, so a Chinese account name is reported only once both passwords are in order.
    if (containsChinese(account))
        return InputRefusal{QStringLiteral("edID"), QStringLiteral("账号不支持中文."),
                            RefusalStyle::Error};
    return std::nullopt;
}

InputCheck checkPhoneRegistration(const QString& phone, const QString& code) {
    if (blank(phone))
        return notice("edID", QStringLiteral("手机号必须输入！"));
    if (phone.trimmed().size() < 11)
        return notice("edID", QStringLiteral("手机号长度必须大于11位！"));
    if (blank(code))
        return notice("edPwd", QStringLiteral("密码不可为空！"));
    // This loop reads the untrimmed text, so an entry with a space around eleven digits passes the
    // length test above and is refused here.
    for (const QChar c : phone)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return InputRefusal{QStringLiteral("edID"), QStringLiteral("手机号必须是数字."),
                                RefusalStyle::Error};
    return std::nullopt;
}

InputCheck checkPasswordChange(const PasswordChange& input) {
    if (blank(input.account))
        return plain(QStringLiteral("帐号必须输入"));
    if (blank(input.oldPassword))
        return plain(QStringLiteral("旧密码必须输入"));
    // A blank confirmation needs no test of its own, because it cannot equal a new password that
    // is not blank.
    if (blank(input.newPassword) || input.newPassword != input.confirmation)
        return plain(QStringLiteral("两次新密码必须输入且必须保持一致"));
    // Trimmed on both sides, so adding a space to the old password does not make it a new one.
    if (input.oldPassword.trimmed() == input.newPassword.trimmed())
        return plain(QStringLiteral("密码修改时新旧密码不能完全一致"));
    return std::nullopt;
}

InputCheck checkPasswordRecovery(const PasswordRecovery& input) {
    // Rows are in the order they are reported, each pairing a field with its message. The pointers
    // refer into `input` and are used only during this call.
    const std::pair<const QString*, const char16_t*> required[] = {
        {&input.account, u"帐号不能为空"},       {&input.birthday, u"生日不能为空"},
        {&input.question1, u"问题1不能为空"},    {&input.question2, u"问题2不能为空"},
        {&input.answer1, u"答案1不能为空"},      {&input.answer2, u"答案2不能为空"},
        {&input.newPassword, u"新密码不能为空"},
    };
    for (const auto& [text, message] : required)
        if (blank(*text))
            return plain(QString::fromUtf16(message));
    return std::nullopt;
}

} // namespace ui
