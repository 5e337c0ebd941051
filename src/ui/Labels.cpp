/*
 * Provides the skin's text labels, status line and pictures on top of QLabel. Each class lists its
 * properties in skinProperties and applies them in setOwnProperty, so a change to one usually
 * needs a change to the other. Text goes through QLabel's own painting, while pictures are decoded
 * once by showPicture and drawn by TuImage's paintEvent. A GIF with several frames runs through a
 * QMovie whose buffer and bytes must stay alive as long as it does.
 */
#include "ui/Labels.h"

#include "skin/ComponentText.h"
#include "ui/SkinLimits.h"
#include "ui/SkinValues.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

TuLable::TuLable(QWidget* parent) : QLabel(parent), SkinControl(this) {
    // Captions and status lines come from skins and servers: never markup.
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
}

const SkinProperties& TuLable::skinProperties() const {
    using namespace skinvalue;
    // Built on the first call and kept, so the returned reference stays valid. The common
    // properties come first, then the label's own.
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"Caption", kText, "the text, shown as plain text (no markup)"},
            {"Color", kColour, "the background, where the label is not transparent"},
            {"Transparent", kBoolean, "False fills the background with Color"},
            {"Alignment", "taLeftJustify, taCenter or taRightJustify", "the text's alignment"},
            {"WordWrap", kBoolean, "True wraps long text"},
            {"AutoSize", kAny, "accepted, no effect (the label keeps its size)"},
            {"Layout", kAny, "accepted, no effect (text is centred vertically)"},
            {"ParentColor", kAny, "accepted, no effect"},
        };
    return properties;
}

// Returns false for names it doesn't know. Caption, Transparent and Alignment are also refused
// when the value has the wrong type, while Color is accepted even if no colour can be read, and
// then the palette stays as it was.
bool TuLable::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Caption" && textValue(value)) {
        setText(*textValue(value));
    } else if (name == "Color") {
        if (const auto color = colorValue(value)) {
            QPalette p = palette();
            p.setColor(QPalette::Window, *color);
            setPalette(p);
        }
    } else if (name == "Transparent" && boolValue(value)) {
        setAutoFillBackground(!*boolValue(value));
    } else if (name == "Alignment" && value.type == ValueType::Ident) {
        // Any identifier other than the two tested, taLeftJustify included, aligns left. All three
        // results centre the text vertically.
        setAlignment(value.text == QLatin1String("taCenter") ? Qt::AlignCenter
                     : value.text == QLatin1String("taRightJustify")
                         ? (Qt::AlignRight | Qt::AlignVCenter)
                         : (Qt::AlignLeft | Qt::AlignVCenter));
    } else if (name == "AutoSize" || name == "Layout" || name == "WordWrap" ||
               name == "ParentColor") {
        // A WordWrap value that isn't boolean is accepted but changes nothing, like the other
        // names in this branch.
        if (name == "WordWrap" && boolValue(value))
            setWordWrap(*boolValue(value));
    } else {
        return false;
    }
    return true;
}

void TuLable::mousePressEvent(QMouseEvent* event) {
    dragWindowOnPress(this, event);
}

TuInfLable::TuInfLable(QWidget* parent) : TuLable(parent) {
    // Undoes the translucency set by the base constructor, so that the black Window colour is
    // filled in behind the text.
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

void TuInfLable::showStatus(const QString& text, const QColor& color) {
    // Starts from the current palette, so only the text colour changes and the background stays.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    setText(text);
}

TuImage::TuImage(QWidget* parent) : QLabel(parent), SkinControl(this) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void TuImage::showPicture(const QByteArray& imageBytes) {
    m_picture = limits::decodePicture(imageBytes);
    if (const auto key = windowKeyColour(this))
        m_picture = keyedOut(m_picture, *key);
    // The order matters: the movie reads from the buffer, and the buffer points at m_movieData.
    // Both must be gone before m_movieData is assigned below, movie first.
    m_movie.reset();
    m_movieBuffer.reset();
    if (!m_picture.isNull() && graphicClassFor(imageBytes) == "TGIFImage") {
        m_movieData = imageBytes;
        m_movieBuffer = std::make_unique<QBuffer>(&m_movieData);
        m_movieBuffer->open(QIODevice::ReadOnly);
        m_movie = std::make_unique<QMovie>(m_movieBuffer.get(), QByteArray("gif"));
        // QMovie reports 0 frames when it can't tell the count, so 0 is treated as an animation.
        // Only a count of exactly 1 or an invalid movie falls back to the still picture.
        if (m_movie->isValid() && m_movie->frameCount() != 1) {
            setMovie(m_movie.get());
            m_movie->start();
            return;
        }
        m_movie.reset();
    }
    setPixmap(QPixmap::fromImage(m_picture));
}

const SkinProperties& TuImage::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"Picture.Data", kPicture,
             "the image; a GIF of several frames animates; with Tag 9999 on a 32-bit screen the "
             "backdrop draws it with its alpha"},
            {"Stretch", kBoolean, "True scales the picture to the control"},
            {"Center", kBoolean, "True centres the picture"},
            {"Transparent", kAny, "accepted, no effect (transparent pixels always show through)"},
            {"Proportional", kAny, "accepted, no effect"},
            {"AutoSize", kAny, "accepted, no effect"},
        };
    return properties;
}

bool TuImage::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Picture.Data" && value.type == ValueType::Binary) {
        // The stored value is not the bare image: pictureBytes extracts the image bytes before
        // they are decoded.
        showPicture(pictureBytes(value.bytes));
    } else if (name == "Stretch" && boolValue(value)) {
        setScaledContents(*boolValue(value));
    } else if (name == "Transparent" || name == "Center" || name == "Proportional" ||
               name == "AutoSize") {
        // Only a true Center changes the alignment. The other names here are accepted without
        // effect.
        if (name == "Center" && boolValue(value) && *boolValue(value))
            setAlignment(Qt::AlignCenter);
    } else {
        return false;
    }
    return true;
}

void TuImage::paintEvent(QPaintEvent* event) {
    // An animation's frames too: the label would draw them unsmoothed.
    const QImage picture = movie() ? movie()->currentImage() : m_picture;
    // With no picture or current frame there is nothing to scale, so QLabel does its normal
    // painting.
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hasScaledContents()) {
        painter.drawImage(rect(), picture);
        return;
    }
    QRect at(QPoint(0, 0), picture.size());
    // Centres in both directions although only the horizontal flag is tested. A 40x20 picture in a
    // 100x60 control is drawn from (30, 20). Without the flag it starts at the top left corner. A
    // larger picture is cut off by the control's edges.
    if (alignment() & Qt::AlignHCenter)
        at.moveCenter(rect().center());
    painter.drawImage(at.topLeft(), picture);
}

void TuImage::mousePressEvent(QMouseEvent* event) {
    dragWindowOnPress(this, event);
}

} // namespace ui
