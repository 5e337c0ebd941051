/*
 * Adds an address to the image button: the skin sets URL and URLKind through setOwnProperty, and a
 * click hands URL to the application. URLKind has no influence on what action opens.
 */
#include "ui/URLButton.h"

#include "ui/IuApplication.h"
#include "ui/SkinValues.h"

namespace ui {

const SkinProperties& TuURLButton::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        TuImageButton::skinProperties() +
        SkinProperties{
            {"URL", kText, "the address the button opens in the player's browser"},
            {"URLKind", "ukCustom, ukHomePage, ukPayPage or ukContactPage",
             "which of the operator's pages the address also is (the home, pay or customer-service "
             "page)"},
        };
    return properties;
}

bool TuURLButton::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    // A URL value that is not text falls through to the base class.
    if (name == "URL" && textValue(value)) {
        URL = *textValue(value);
        return true;
    }
    if (name == "URLKind" && value.type == ValueType::Ident) {
        static const QStringList kinds = {QStringLiteral("ukCustom"), QStringLiteral("ukHomePage"),
                                          QStringLiteral("ukPayPage"),
                                          QStringLiteral("ukContactPage")};
        // The list must keep the order of LinkKind, since the index is cast to it: "ukPayPage" is
        // 2, PayPage. An unknown word gives -1, which is raised to 0, Custom.
        URLKind = static_cast<LinkKind>(std::max<qsizetype>(0, kinds.indexOf(value.text)));
        return true;
    }
    return TuImageButton::setOwnProperty(name, value);
}

void TuURLButton::action() {
    if (IuApplication* app = application())
        app->OpenURL(URL);
}

} // namespace ui
