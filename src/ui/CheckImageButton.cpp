#include "ui/CheckImageButton.h"

#include "ui/IuApplication.h"
#include "ui/SkinValues.h"

namespace ui {

TCheckImageButton::TCheckImageButton(QWidget* parent) : TuImageButton(parent) {
    resize(150, 35);
}

bool TCheckImageButton::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Check" && boolValue(value)) {
        Check = *boolValue(value);
        update();
        return true;
    }
    if (name == "PictureHot" || name == "PictureDown")
        return false; // a check button has only its normal and disabled pictures
    return TuImageButton::setOwnProperty(name, value);
}

const QImage& TCheckImageButton::currentPicture() const {
    return !Check && !PictureDisabled.isNull() ? PictureDisabled : Picture;
}

void TCheckImageButton::action() {
    Check = !Check;
    update();
}

void TLoginExchange::action() {
    TCheckImageButton::action();
    if (IuApplication* app = application())
        app->SetLoginPasswd();
}

} // namespace ui
