#include "ui/SkinControl.h"

#include "ui/SkinLimits.h"
#include "ui/SkinValues.h"

#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

namespace ui {

bool SkinControl::setSkinProperty(QByteArrayView name, const StreamValue& value) {
    if (setOwnProperty(name, value))
        return true;
    const auto number = integerValue(value);
    if (name == "Left" && number) {
        m_self->move(limits::position(*number, "Left"), m_self->y());
    } else if (name == "Top" && number) {
        m_self->move(m_self->x(), limits::position(*number, "Top"));
    } else if (name == "Width" && number) {
        m_self->resize(limits::extent(*number, "Width"), m_self->height());
    } else if (name == "Height" && number) {
        m_self->resize(m_self->width(), limits::extent(*number, "Height"));
    } else if (name == "Visible" && boolValue(value)) {
        m_visible = *boolValue(value);
        m_self->setHidden(!m_visible);
    } else if (name == "Enabled" && boolValue(value)) {
        m_self->setEnabled(*boolValue(value));
    } else if (name == "Hint" && textValue(value)) {
        m_self->setToolTip(*textValue(value));
    } else if (name == "Tag" && number) {
        m_tag = static_cast<int>(*number);
    } else if (name.startsWith("Font.")) {
        QFont font = m_self->font();
        if (!applyFontProperty(font, m_fontColor, name, value))
            return false;
        m_self->setFont(font);
        fontChanged();
    } else if (name == "TabOrder" || name == "TabStop" || name == "Cursor" ||
               name == "ParentFont" || name == "ShowHint" || name == "ParentShowHint") {
        // Known to every control; nothing to show for them here.
    } else {
        return false;
    }
    return true;
}

void SkinControl::fontChanged() {
    QPalette p = m_self->palette();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, m_fontColor);
    m_self->setPalette(p);
}

void dragWindowOnPress(QWidget* control, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (QWindow* window = control->window()->windowHandle())
        window->startSystemMove();
}

} // namespace ui
