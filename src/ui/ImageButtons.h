#pragma once

#include "ui/SkinControl.h"

#include <QAbstractButton>
#include <QImage>
#include <optional>

namespace ui {

// A shape button with four pictures: normal, hovered, pressed, disabled.
class TuImageButton : public QAbstractButton, public SkinControl {
    Q_OBJECT
public:
    explicit TuImageButton(QWidget* parent = nullptr);

    QImage Picture;
    QImage PictureHot;
    QImage PictureDown;
    QImage PictureDisabled;

    // The picture for the button's current state.
    virtual const QImage& currentPicture() const;

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // What the button does after its own click handling.
    virtual void action() {}
    // Buttons that start work are disabled while it runs, except the account
    // buttons: their state is their group's (the gate and the requests).
    virtual bool disablesWhileRunning() const { return false; }

private:
    void clickedByPlayer();
    bool m_hover = false;
};

// The skin's action buttons; each click runs its own action.
class TuStartBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuCloseButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuMinimizeButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuConfigButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuRegisterButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuChangePassButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuGetBackPassButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuRepairButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuPhoneRepairButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuResolutionButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class Tu360Btton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuQQBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuWeiXinBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

enum TuURLKind { ukCustom, ukHomePage, ukPayPage, ukContactPage };

class TuURLButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    QString URL;
    TuURLKind URLKind = ukCustom;

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void action() override;
    bool disablesWhileRunning() const override { return true; }
};

// A two-state picture button: Picture while checked, PictureDisabled while not.
class TCheckImageButton : public TuImageButton {
    Q_OBJECT
public:
    explicit TCheckImageButton(QWidget* parent = nullptr);
    bool Check = false;
    const QImage& currentPicture() const override;

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void action() override;
};

// The switch between password sign-in (checked) and SMS-code sign-in.
class TLoginExchange : public TCheckImageButton {
    Q_OBJECT
public:
    using TCheckImageButton::TCheckImageButton;

protected:
    void action() override;
};

// The buttons whose enabled state the gate and the running requests decide:
// start, register, password change and recovery, QQ and WeChat sign-in.
enum class AccountButtonKind { Account, QQ, WeChat };
std::optional<AccountButtonKind> accountButtonKind(const QWidget* widget);

} // namespace ui
