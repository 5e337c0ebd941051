/*
 * Draws a button from up to four pictures and makes only its visible shape clickable. The skin
 * fills the pictures through setOwnProperty, currentPicture picks one for the present state, and
 * paintEvent scales it to the widget with the caption on top. A click that passes hitButton
 * reaches clickedByPlayer, which runs the subclass's action(). Subclasses change the look through
 * currentPicture and the effect through action().
 */
#include "ui/ImageButton.h"

#include "ui/SkinValues.h"

#include <QPainter>

namespace ui {

TuImageButton::TuImageButton(QWidget* parent) : QAbstractButton(parent), SkinControl(this) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &TuImageButton::clickedByPlayer);
}

const SkinProperties& TuImageButton::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"Picture", kPicture,
             "the button in its normal state; clicks count only where it is opaque"},
            {"PictureHot", kPicture, "the button under the mouse"},
            {"PictureDown", kPicture, "the button while pressed"},
            {"PictureDisabled", kPicture, "the button while disabled"},
            {"Caption", kText, "a text drawn centred over the picture"},
        };
    return properties;
}

bool TuImageButton::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    QImage* picture = name == "Picture"           ? &Picture
                      : name == "PictureHot"      ? &PictureHot
                      : name == "PictureDown"     ? &PictureDown
                      : name == "PictureDisabled" ? &PictureDisabled
                                                  : nullptr;
    // A picture name with a value that is not binary falls through and is reported as not handled.
    if (picture && value.type == ValueType::Binary) {
        *picture = pictureImage(value.bytes);
        update();
        return true;
    }
    if (name == "Caption" && textValue(value)) {
        setText(*textValue(value));
        return true;
    }
    return false;
}

// The order sets the priority: disabled before pressed before hover. A state without a picture
// falls through to the next, ending at Picture, which may itself be null.
const QImage& TuImageButton::currentPicture() const {
    if (!isEnabled() && !PictureDisabled.isNull())
        return PictureDisabled;
    if (isDown() && !PictureDown.isNull())
        return PictureDown;
    if (m_hover && !PictureHot.isNull())
        return PictureHot;
    return Picture;
}

void TuImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& picture = currentPicture();
    if (!picture.isNull()) {
        // Pixels in the window's key colour are removed before drawing, matching hitButton, which
        // does not count them as part of the button.
        const auto key = windowKeyColour(this);
        painter.drawImage(rect(), key ? keyedOut(picture, *key) : picture);
    }
    if (!text().isEmpty()) {
        painter.setPen(fontColor());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

bool TuImageButton::hitButton(const QPoint& position) const {
    // A shape button: clicks on transparent (or key-coloured) pixels fall through.
    if (Picture.isNull() || width() <= 0 || height() <= 0)
        return QAbstractButton::hitButton(position);
    // Scales the click to picture pixels, since the picture is stretched over the widget: with a
    // 300 by 70 picture on a 150 by 35 button, (75, 10) becomes (150, 20). The shape always comes
    // from Picture, even while another picture is shown.
    const QPoint pixel(position.x() * Picture.width() / width(),
                       position.y() * Picture.height() / height());
    if (!Picture.valid(pixel))
        return false;
    const QColor colour = Picture.pixelColor(pixel);
    const auto key = windowKeyColour(this);
    // rgb() leaves alpha out, so the key comparison looks at colour alone.
    return colour.alpha() > 0 && !(key && colour.rgb() == key->rgb());
}

void TuImageButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TuImageButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TuImageButton::clickedByPlayer() {
    if (!disablesWhileRunning()) {
        action();
        return;
    }
    // Disabled before the action so that a click handled by an event loop inside it has no effect.
    setEnabled(false);
    action();
    setEnabled(true); // also after a failed call
}

} // namespace ui
