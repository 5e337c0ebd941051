#pragma once

#include <QString>

namespace ui {

// The account requests the dialogs make, as the controller runs them (one at
// a time). Each answers whether the request succeeded; the controller's side
// has already told the player why not.
class IAccountOperations {
public:
    virtual ~IAccountOperations() = default;
    virtual bool RegisterAccount(const QString& account, const QString& password,
                                 const QString& truename, const QString& idCard,
                                 const QString& question, const QString& answer) = 0;
    virtual bool PhoneCodeParam(int nType, const QString& PhoneNumber) = 0;
    virtual bool PhoneRegAccountParam(const QString& sId, const QString& sCode,
                                      const QString& sUserName, const QString& sPasswd2,
                                      const QString& truename, const QString& id_card) = 0;
    virtual bool ChangePasswdParam(const QString& sAccount, const QString& sPasswd1,
                                   const QString& sPasswd2, const QString& sCode) = 0;
    virtual bool RealNameParam(const QString& CardName, const QString& CardId) = 0;
    // Passwords are recovered by customer service; the dialog's entries are not sent.
    virtual void RecoverPassword() = 0;
};

} // namespace ui
