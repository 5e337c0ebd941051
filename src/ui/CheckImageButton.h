#pragma once

#include "ui/ImageButton.h"

namespace ui {

// A two-state picture button: Picture while checked, PictureDisabled while not.
class TCheckImageButton : public TuImageButton {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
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

} // namespace ui
