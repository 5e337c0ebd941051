#pragma once

#include "skin/ComponentStream.h"
#include "ui/SkinProperty.h"

#include <QColor>
#include <QWidget>

namespace ui {

// What every skinned control understands: position, size, visibility, hint,
// tag and font. A control adds its own properties in setOwnProperty.
class SkinControl {
public:
    virtual ~SkinControl() = default;

    // False when the property is unknown to the control (the loader skips it).
    bool setSkinProperty(QByteArrayView name, const StreamValue& value);
    // Every property the control takes; each class adds its own to its base's.
    virtual const SkinProperties& skinProperties() const;
    QWidget* widget() const { return m_self; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Visible as the skin says (the widget itself shows only with its window).
    bool skinVisible() const { return m_visible; }
    const QColor& fontColor() const { return m_fontColor; }
    // The class name the skin gave the control.
    const QByteArray& skinClass() const { return m_skinClass; }
    void setSkinClass(const QByteArray& name) { m_skinClass = name; }

protected:
    explicit SkinControl(QWidget* self) : m_self(self) {}
    virtual bool setOwnProperty(QByteArrayView, const StreamValue&) { return false; }
    // Applies the font colour to the text roles of the control's palette.
    virtual void fontChanged();

private:
    QWidget* m_self;
    int m_tag = 0;
    bool m_visible = true;
    QColor m_fontColor = Qt::black;
    QByteArray m_skinClass;
};

// A control that moves its window when pressed (labels, images, the form body).
void dragWindowOnPress(QWidget* control, QMouseEvent* event);

} // namespace ui
