/*
 * Holds the property handling that skinned controls share. A property is first checked against the
 * list from the virtual skinProperties, then offered to the class's setOwnProperty, and only then
 * tried as one of the common properties applied to m_self. Visibility, tag and font colour are
 * also kept in members, beside what the widget itself stores.
 */
#include "ui/SkinControl.h"

#include "ui/SkinLimits.h"
#include "ui/SkinValues.h"

#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

namespace ui {

bool takesProperty(const SkinProperties& properties, QByteArrayView name) {
    for (const SkinProperty& property : properties) {
        const QByteArrayView listed(property.name);
        // A trailing star stands for any ending: Font.* is cut to "Font." and so matches
        // Font.Charset, but not Font alone. Other entries must match exactly, including case.
        if (listed == name || (listed.endsWith('*') && name.startsWith(listed.chopped(1))))
            return true;
    }
    return false;
}

const SkinProperties& SkinControl::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties = {
        {"Left", kPosition, "distance from the left edge of the parent, in pixels"},
        {"Top", kPosition, "distance from the top edge of the parent, in pixels"},
        {"Width", kExtent, "width in pixels"},
        {"Height", kExtent, "height in pixels"},
        {"Visible", kBoolean, "False hides the control"},
        {"Enabled", kBoolean, "False disables the control"},
        {"Hint", kText, "the tooltip"},
        {"Tag", kInteger, "a number of the skin's own; 9999 is the launcher's (backdrop images)"},
        {"Font.Name", kText, "the font family"},
        {"Font.Size", "integer, points, 1 to 512", "the font size in points"},
        {"Font.Height", "integer, pixels, -512 to 512",
         "the font size in pixels (negative or positive alike)"},
        {"Font.Color", kColour, "the text colour"},
        {"Font.Style", "set of fsBold, fsItalic, fsUnderline, fsStrikeOut", "the font style"},
        {"Font.*", kAny, "other font properties (Font.Charset, ...): accepted, no effect"},
        {"TabOrder", kAny, "accepted, no effect"},
        {"TabStop", kAny, "accepted, no effect"},
        {"Cursor", kAny, "accepted, no effect"},
        {"ParentFont", kAny, "accepted, no effect"},
        {"ShowHint", kAny, "accepted, no effect (hints always show)"},
        {"ParentShowHint", kAny, "accepted, no effect"},
    };
    return properties;
}

// Returns true when the property was taken, including those accepted without effect, and false for
// an unlisted name or a value of the wrong type that no class accepts.
bool SkinControl::setSkinProperty(QByteArrayView name, const StreamValue& value) {
    if (!takesProperty(skinProperties(), name))
        return false;
    // The class goes before the common handling, so it can replace a common property; TuForm uses
    // this to swallow Left and Top.
    if (setOwnProperty(name, value))
        return true;
    const auto number = integerValue(value);
    if (name == "Left" && number) {
        // Left and Top arrive one at a time, so each move keeps the other coordinate; Width and
        // Height do the same with resize.
        m_self->move(limits::position(*number, "Left"), m_self->y());
    } else if (name == "Top" && number) {
        m_self->move(m_self->x(), limits::position(*number, "Top"));
    } else if (name == "Width" && number) {
        m_self->resize(limits::extent(*number, "Width"), m_self->height());
    } else if (name == "Height" && number) {
        m_self->resize(m_self->width(), limits::extent(*number, "Height"));
    } else if (name == "Visible" && boolValue(value)) {
        // QWidget::isVisible() stays false until the window is shown, so the skin's own wish is
        // kept separately.
        m_visible = *boolValue(value);
        m_self->setHidden(!m_visible);
    } else if (name == "Enabled" && boolValue(value)) {
        m_self->setEnabled(*boolValue(value));
    } else if (name == "Hint" && textValue(value)) {
        m_self->setToolTip(*textValue(value));
    } else if (name == "Tag" && number) {
        m_tag = static_cast<int>(*number);
    } else if (name.startsWith("Font.")) {
        // Changes a copy, which reaches the widget only if the property could be applied. The
        // colour is not part of a QFont; it goes to m_fontColor and from there into the palette
        // through fontChanged.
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

// Labels, edits and buttons read their text colour from different palette roles, so all three are
// set and the same code serves each kind of control.
void SkinControl::fontChanged() {
    QPalette p = m_self->palette();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, m_fontColor);
    m_self->setPalette(p);
}

// Hands the drag to the window system, so no move events need handling here. The window handle is
// null until the native window exists, and a press then does nothing.
void dragWindowOnPress(QWidget* control, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (QWindow* window = control->window()->windowHandle())
        window->startSystemMove();
}

} // namespace ui
