/*
 * Builds the launcher's main window from a skin's component stream and paints the image layer
 * behind it. LoadFromComponent applies the form's own properties, then addChildren creates the
 * controls depth first and collects them in m_controls. Each property passes through
 * SkinControl::setSkinProperty to the most derived setOwnProperty, which hands on what it does not
 * take. Once the controls are loaded, moveAlphaImagesToBackdrop tags images, and backdropImage and
 * composed draw by those tags.
 */
#include "ui/MainForm.h"

#include "runlog/RunLog.h"
#include "ui/ControlRegistry.h"
#include "ui/Labels.h"
#include "ui/SkinLimits.h"
#include "ui/SkinStyle.h"
#include "ui/SkinValues.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace ui {

TuCustomForm::TuCustomForm(QWidget* parent) : QWidget(parent), SkinControl(this) {}

// SkinControl::setSkinProperty turns down a name missing from this list before setOwnProperty
// runs, so a name handled there must be listed here too.
const SkinProperties& TuCustomForm::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"EmbeddedFiles", "collection of items with Path, FileName, ZLib, Replace",
             "files the skin carries with the window; kept, not used"},
        };
    return properties;
}

// Returning false lets SkinControl try the common properties. Fields an item does not name keep
// their defaults, and a second collection is appended to the first.
bool TuCustomForm::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name != "EmbeddedFiles" || value.type != ValueType::Collection)
        return false;
    for (const StreamCollectionItem& item : value.items) {
        TEmbeddedFileItem file;
        for (const StreamProperty& p : item.properties) {
            if (p.name == "Path")
                file.Path = p.value.asText();
            else if (p.name == "FileName")
                file.FileName = p.value.asText();
            else if (p.name == "ZLib")
                file.ZLib = boolValue(p.value).value_or(false);
            else if (p.name == "Replace")
                file.Replace = boolValue(p.value).value_or(false);
        }
        EmbeddedFiles.append(file);
    }
    return true;
}

void TuCustomForm::mousePressEvent(QMouseEvent* event) {
    dragWindowOnPress(this, event);
}

void TuCustomForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    Q_EMIT OnWindowPosChanged();
}

TuForm::TuForm(QWidget* parent) : TuCustomForm(parent) {}

const SkinProperties& TuForm::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        TuCustomForm::skinProperties() +
        SkinProperties{
            {"ClientWidth", kExtent, "the window's width"},
            {"ClientHeight", kExtent, "the window's height"},
            {"Caption", kText, "the window's title (the task bar shows the launcher's title)"},
            {"Color", kColour, "the window's background"},
            {"TransparentColor", kBoolean, "True makes TransparentColorValue see-through"},
            {"TransparentColorValue", kColour,
             "the key colour: see-through in the window and in pictures"},
            {"AlphaBlend", kBoolean, "True makes the whole window translucent"},
            {"AlphaBlendValue", "integer, 0 to 255 (clamped)", "the opacity with AlphaBlend"},
            {"PixelsPerInch", kAny, "accepted, no effect"},
            {"BorderStyle", kAny, "accepted, no effect (the window is borderless)"},
            {"Position", kAny, "accepted, no effect (the window starts centred)"},
            {"OldCreateOrder", kAny, "accepted, no effect"},
            {"TextHeight", kAny, "accepted, no effect"},
        };
    return properties;
}

// Values are converted in the conditions, so a known name with a value of the wrong type falls
// through to the base class. Left and Top are taken without effect, which keeps SkinControl from
// moving the window.
bool TuForm::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    const auto number = integerValue(value);
    if ((name == "ClientWidth" || name == "Width") && number) {
        resize(limits::extent(*number, "ClientWidth"), height());
    } else if ((name == "ClientHeight" || name == "Height") && number) {
        resize(width(), limits::extent(*number, "ClientHeight"));
    } else if (name == "Caption" && textValue(value)) {
        setWindowTitle(*textValue(value));
    } else if (name == "Color" && colorValue(value)) {
        Color = *colorValue(value);
    } else if (name == "TransparentColor" && boolValue(value)) {
        TransparentColor = *boolValue(value);
    } else if (name == "TransparentColorValue" && colorValue(value)) {
        TransparentColorValue = *colorValue(value);
    } else if (name == "AlphaBlend" && boolValue(value)) {
        AlphaBlend = *boolValue(value);
        // Both alpha branches work out the opacity, so the two properties may come in either
        // order: AlphaBlendValue 128 alone leaves the window opaque, and AlphaBlend then gives 128
        // / 255, about 0.5.
        setWindowOpacity(AlphaBlend ? AlphaBlendValue / 255.0 : 1.0);
    } else if (name == "AlphaBlendValue" && number) {
        // Clamped before the cast, so a huge number cannot wrap round: 300 gives 255.
        AlphaBlendValue = static_cast<int>(std::clamp<qint64>(*number, 0, 255));
        setWindowOpacity(AlphaBlend ? AlphaBlendValue / 255.0 : 1.0);
    } else if (name == "PixelsPerInch" || name == "BorderStyle" || name == "Position" ||
               name == "OldCreateOrder" || name == "TextHeight" || name == "Left" ||
               name == "Top") {
        // The window is always borderless and centred; these change nothing here.
    } else {
        return TuCustomForm::setOwnProperty(name, value);
    }
    return true;
}

// Both colours start as 240, 240, 240, so with TransparentColor on nothing is painted until the
// skin sets them apart.
void TuForm::paintEvent(QPaintEvent*) {
    if (TransparentColor && Color == TransparentColorValue)
        return; // the key colour shows the desktop (or the backdrop) beneath
    QPainter painter(this);
    painter.fillRect(rect(), Color);
}

TMainForm::TMainForm(QWidget* parent) : TuForm(parent) {
    // Before the skin: 867 x 461, no border, the button face as key colour.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    // Without this attribute the pixels paintEvent leaves alone would not be see-through; on
    // Windows it also needs the frameless flag.
    setAttribute(Qt::WA_TranslucentBackground);
    TransparentColor = true;
    resize(867, 461);
}

namespace {

// Skinned controls look the same on every platform.
QStyle* skinStyle() {
    // setStyle does not take ownership, so the application is made the parent and deletes the
    // style. The QPointer then turns null instead of dangling.
    static QPointer<QStyle> style;
    if (!style) {
        style = new SkinStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void TMainForm::LoadFromComponent(const StreamComponent& root) {
    for (const StreamProperty& p : root.properties)
        setSkinProperty(p.name, p.value);
    addChildren(this, root.children);
}

void TMainForm::addChildren(QWidget* parent, const QList<StreamComponent>& children) {
    for (const StreamComponent& child : children) {
        // m_controls spans the whole window, so the limit counts all nesting levels together.
        if (m_controls.size() >= limits::kMaxComponents) {
            runlog::WriteLog(
                QStringLiteral("皮肤控件超过 %1 个, 其余不载入").arg(limits::kMaxComponents));
            return;
        }
        SkinControl* control = createControl(child.className, parent);
        if (!control) {
            runlog::WriteLog(
                QStringLiteral("皮肤中未知的控件类 %1 (%2)")
                    .arg(QString::fromLatin1(child.className), QString::fromLatin1(child.name)));
            continue;
        }
        // Child widgets do not inherit a style set on their parent, so each control gets it here.
        if (QStyle* style = skinStyle())
            control->widget()->setStyle(style);
        control->widget()->setObjectName(QString::fromLatin1(child.name));
        control->setSkinClass(child.className);
        for (const StreamProperty& p : child.properties)
            control->setSkinProperty(p.name, p.value);
        // Appended before its own children, so parents come first; backdropImage paints in this
        // order, later images over earlier ones.
        m_controls.append(control);
        addChildren(control->widget(), child.children);
    }
}

// Hiding an image keeps the window from drawing it a second time over the backdrop; the tag is
// what backdropImage looks for.
void TMainForm::moveAlphaImagesToBackdrop() {
    for (SkinControl* control : std::as_const(m_controls)) {
        auto* image = dynamic_cast<TuImage*>(control);
        if (image && image->skinVisible() && TransparentColor) {
            image->hide();
            image->setTag(kBackdropTag);
        }
    }
}

// The canvas has device pixels but is painted in window coordinates: at ratio 2, 867 x 461 becomes
// 1734 x 922. Visibility is not tested, because tagged images have been hidden.
QImage TMainForm::backdropImage(qreal devicePixelRatio) const {
    QImage canvas(size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(devicePixelRatio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (SkinControl* control : m_controls) {
        auto* image = dynamic_cast<TuImage*>(control);
        if (!image || image->tag() != kBackdropTag || image->picture().isNull())
            continue;
        // The backdrop draws each bitmap at its own size, stretched or not.
        painter.drawImage(image->mapTo(this, QPoint(0, 0)), image->picture());
    }
    return canvas;
}

// DrawWindowBackground is left out so that no background is filled over the backdrop. The window's
// paintEvent still runs, and leaves the images uncovered while Color is the key colour.
QImage TMainForm::composed(qreal devicePixelRatio) {
    QImage canvas = backdropImage(devicePixelRatio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return canvas;
}

} // namespace ui
