/*
 * Builds on Fusion and answers one style hint itself: a TuEdit with a password character of its
 * own gets that character, while other hints and widgets go to the proxied style.
 */
#include "ui/SkinStyle.h"

#include "ui/Edits.h"

#include <QStyleFactory>

namespace ui {

SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int SkinStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
    // The cast gives null for a null widget as well as for other classes, so both fall through to
    // the base.
    if (hint == SH_LineEdit_PasswordCharacter)
        if (const auto* edit = qobject_cast<const TuEdit*>(widget);
            edit && !edit->passwordCharacter().isNull())
            return edit->passwordCharacter().unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace ui
