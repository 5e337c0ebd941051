/*
 * Turns the picture button into a toggle. A click or the skin's Check property changes the Check
 * flag, and currentPicture picks the picture from that flag alone, ignoring hover, press and
 * enabled state.
 */
#include "ui/CheckImageButton.h"

#include "ui/IuApplication.h"
#include "ui/SkinValues.h"

namespace ui {

TCheckImageButton::TCheckImageButton(QWidget* parent) : TuImageButton(parent) {
    resize(150, 35);
}

const SkinProperties& TCheckImageButton::skinProperties() const {
    // A check button has only its normal and disabled pictures.
    static const SkinProperties properties = [this] {
        // Starts from the base list and drops the two pictures that currentPicture never returns.
        SkinProperties taken = TuImageButton::skinProperties();
        taken.removeIf([](const SkinProperty& p) {
            return QByteArrayView(p.name) == "PictureHot" ||
                   QByteArrayView(p.name) == "PictureDown";
        });
        taken.append({"Check", skinvalue::kBoolean,
                      "checked: shows Picture; unchecked: shows PictureDisabled"});
        return taken;
    }();
    return properties;
}

bool TCheckImageButton::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Check" && boolValue(value)) {
        Check = *boolValue(value);
        update();
        return true;
    }
    return TuImageButton::setOwnProperty(name, value);
}

const QImage& TCheckImageButton::currentPicture() const {
    // Without a PictureDisabled the unchecked state shows Picture too, so both states look the
    // same.
    return !Check && !PictureDisabled.isNull() ? PictureDisabled : Picture;
}

void TCheckImageButton::action() {
    Check = !Check;
    update();
}

void TLoginExchange::action() {
    // Flips Check first, so the new state is in place when SetLoginPasswd runs.
    TCheckImageButton::action();
    if (IuApplication* app = application())
        app->SetLoginPasswd();
}

} // namespace ui
