#pragma once

#include <QString>
#include <optional>

namespace ui {

// How a refused input is told: notice "提示信息", plain "提示", error "提示"
// with the error icon.
enum class RefusalStyle { Notice, Plain, Error };

// The first check an input failed: the box to focus (its object name, empty
// for none) and what the player is told.
struct InputRefusal {
    QString field;
    QString message;
    RefusalStyle style;
    bool operator==(const InputRefusal&) const = default;
};
using InputCheck = std::optional<InputRefusal>;

// Whether the text holds a CJK character of the ranges the account names refuse.
bool containsChinese(const QString& text);

InputCheck checkNewAccount(const QString& account, const QString& password,
                           const QString& confirmation);
InputCheck checkPhoneRegistration(const QString& phone, const QString& code);

struct PasswordChange {
    QString account, oldPassword, newPassword, confirmation;
};
InputCheck checkPasswordChange(const PasswordChange& input);

struct PasswordRecovery {
    QString account, birthday, question1, answer1, question2, answer2, newPassword;
};
InputCheck checkPasswordRecovery(const PasswordRecovery& input);

} // namespace ui
