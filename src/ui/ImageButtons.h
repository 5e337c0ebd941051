#pragma once

#include "ui/SkinControl.h"

#include <QAbstractButton>
#include <QImage>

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
    // Buttons that start a request are disabled while it runs.
    virtual bool disablesWhileRunning() const { return false; }

private:
    void clickedByPlayer();
    bool m_hover = false;
};

#define UI_IMAGE_BUTTON(Name)                                                                      \
    class Name : public TuImageButton {                                                            \
    public:                                                                                        \
        using TuImageButton::TuImageButton;                                                        \
                                                                                                   \
    protected:                                                                                     \
        void action() override;                                                                    \
        bool disablesWhileRunning() const override;                                                \
    };

UI_IMAGE_BUTTON(TuStartBtton)
UI_IMAGE_BUTTON(TuCloseButton)
UI_IMAGE_BUTTON(TuMinimizeButton)
UI_IMAGE_BUTTON(TuConfigButton)
UI_IMAGE_BUTTON(TuRegisterButton)
UI_IMAGE_BUTTON(TuChangePassButton)
UI_IMAGE_BUTTON(TuGetBackPassButton)
UI_IMAGE_BUTTON(TuRepairButton)
UI_IMAGE_BUTTON(TuPhoneRepairButton)
UI_IMAGE_BUTTON(TuResolutionButton)
UI_IMAGE_BUTTON(Tu360Btton)
UI_IMAGE_BUTTON(TuQQBtton)
UI_IMAGE_BUTTON(TuWeiXinBtton)
#undef UI_IMAGE_BUTTON

enum TuURLKind { ukCustom, ukHomePage, ukPayPage, ukContactPage };

class TuURLButton : public TuImageButton {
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
public:
    using TCheckImageButton::TCheckImageButton;

protected:
    void action() override;
};

} // namespace ui
