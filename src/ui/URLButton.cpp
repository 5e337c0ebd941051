#include "ui/URLButton.h"

#include "ui/IuApplication.h"
#include "ui/SkinValues.h"

namespace ui {

bool TuURLButton::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "URL" && textValue(value)) {
        URL = *textValue(value);
        return true;
    }
    if (name == "URLKind" && value.type == ValueType::Ident) {
        static const QStringList kinds = {QStringLiteral("ukCustom"), QStringLiteral("ukHomePage"),
                                          QStringLiteral("ukPayPage"),
                                          QStringLiteral("ukContactPage")};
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
