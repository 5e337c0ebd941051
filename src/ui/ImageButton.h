#pragma once

#include "ui/SkinControl.h"

#include <QAbstractButton>
#include <QImage>

namespace ui {

// A shape button with four pictures: normal, hovered, pressed, disabled.
class TuImageButton : public QAbstractButton, public SkinControl {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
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

} // namespace ui
