#pragma once

#include "ui/ImageButton.h"

namespace ui {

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

} // namespace ui
