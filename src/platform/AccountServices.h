#pragma once

#include "platform/ServiceDependencies.h"

#include <QObject>
#include <QTimer>

namespace platform {

// The main window's SMS-code button.
class IPhoneButton {
public:
    virtual ~IPhoneButton() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setCaption(const QString& caption) = 0;
    // The normal caption, kept in the button's hint.
    virtual QString hint() const = 0;
};

// SMS codes, phone and ordinary registration, password change and identity
// binding against the account platform.
class AccountServices : public QObject {
    Q_OBJECT
public:
    explicit AccountServices(const ServiceDependencies& dependencies, QObject* parent = nullptr);

    void setPhoneButton(IPhoneButton* button) { m_phoneButton = button; }

    bool PhoneCodeParam(int nType, const QString& PhoneNumber);
    void PhoneLbMouseDown(const QString& accountText) { PhoneCodeParam(5, accountText); }
    // One tick of the SMS-code button's countdown.
    void PhoneCodeCountdown();
    bool countdownRunning() const { return m_countdown.isActive(); }
    int countdownMs = 60000; // how long the button waits after a code was sent

    bool PhoneRegAccountParam(const QString& sId, const QString& sCode, const QString& sUserName,
                              const QString& sPasswd2, const QString& truename,
                              const QString& id_card);
    bool ChangePasswdParam(const QString& sAccount, const QString& sPasswd1,
                           const QString& sPasswd2, const QString& sCode);
    bool RealNameParam(const QString& CardName, const QString& CardId);
    // The registration dialog's ordinary registration; true when the account was created.
    bool RegisterAccount(const QString& account, const QString& password, const QString& truename,
                         const QString& idCard, const QString& question, const QString& answer);

    // The legal name as the identity binding sends it.
    static QString encodeTrueName(const QString& name);
    // |CPUID leaf 1 ECX| as a signed 32-bit number, the most negative kept as it is.
    static QString equipmentNumber(qint32 featureFlags);

private:
    QStringList commonMain() const;
    // The extension entries both registrations send, `more` before promote_id.
    QStringList registrationExt(const QString& truename, const QString& idCard,
                                const QStringList& more) const;
    void info(const QString& text, const QString& caption);
    void error(const QString& text);

    ServiceDependencies m_deps;
    IPhoneButton* m_phoneButton = nullptr;
    QTimer m_countdown;
    quint32 PhoneTickCount = 0;
};

} // namespace platform
