#pragma once

namespace gate {

// The account buttons of the main window as the gate state governs them.
class IAccountButtons {
public:
    virtual ~IAccountButtons() = default;
    // The start, register, change-password and recover-password buttons, and
    // the QQ / WeChat buttons when their switch is on. Answers whether a QQ or
    // WeChat button was among them.
    virtual bool setAccountButtonsEnabled(bool enabled, bool includeQQ, bool includeWeChat) = 0;
};

// The account dialogs that gate replies close or re-enable.
class IAccountDialogs {
public:
    virtual ~IAccountDialogs() = default;
    virtual void closeNewAccount() = 0;
    virtual void enableNewAccountOk() = 0;
    virtual void closeChangePassword() = 0;
    virtual void enableChangePasswordSubmit() = 0;
    virtual void closeGetBackPassword() = 0;
    virtual void enableGetBackPasswordSubmit() = 0;
};

} // namespace gate
