#pragma once

#include "ui/ImageButton.h"

namespace ui {

// The page a link button opens. The skin names it "ukCustom", "ukHomePage",
// "ukPayPage" or "ukContactPage", in this order.
enum class LinkKind { Custom, HomePage, PayPage, ContactPage };

class TuURLButton : public TuImageButton {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    using TuImageButton::TuImageButton;
    QString URL;
    LinkKind URLKind = LinkKind::Custom;

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void action() override;
    bool disablesWhileRunning() const override { return true; }
};

} // namespace ui
