/*
 * Gives a progress bar and a push button their skin properties. Each class lists the names it
 * accepts in skinProperties and applies them in setOwnProperty, turning colours into palette roles
 * and the caption into the button text. Names listed as having no effect are still answered with
 * true, so that SkinControl looks no further.
 */
#include "ui/OtherControls.h"

#include "ui/SkinValues.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace ui {

TuProgressBar::TuProgressBar(QWidget* parent) : QProgressBar(parent), SkinControl(this) {
    setTextVisible(false);
    // A new QProgressBar has no value yet, so 0 is set explicitly; the bar ends up at 0 in a range
    // of 0 to 100.
    setRange(0, 0);
    setValue(0);
    setRange(0, 100);
}

void TuProgressBar::paintEvent(QPaintEvent*) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // Styles take equal limits as the sign for a busy indicator. Only the option is widened, so a
    // range of 0 to 0 is drawn as 0 of 1 while the widget keeps its own range.
    if (option.minimum == option.maximum) {
        option.maximum = option.minimum + 1;
        option.progress = option.minimum;
    }
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

const SkinProperties& TuProgressBar::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"Color", kColour, "the bar's colour"},
            {"Colors.Foreground", kColour, "the same as Color"},
            {"BackgroundColor", kColour, "the colour behind the bar"},
            {"Colors.*", kAny, "other colours: accepted, no effect"},
            {"Transparent", kAny, "accepted, no effect"},
            {"Style", kAny, "accepted, no effect"},
            {"BorderColor", kAny, "accepted, no effect"},
        };
    return properties;
}

bool TuProgressBar::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    // Colors.Foreground has to be matched before the Colors. prefix below, which would accept it
    // without effect. A value that is no colour leaves the palette as it is.
    if (name == "Color" || name == "Colors.Foreground" || name == "BackgroundColor") {
        if (const auto color = colorValue(value)) {
            QPalette p = palette();
            p.setColor(name == "BackgroundColor" ? QPalette::Base : QPalette::Highlight, *color);
            setPalette(p);
        }
        return true;
    }
    return name == "Transparent" || name == "Style" || name == "BorderColor" ||
           name.startsWith("Colors.");
}

TuPhoneBtn::TuPhoneBtn(QWidget* parent) : QPushButton(parent), SkinControl(this) {}

const SkinProperties& TuPhoneBtn::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"Caption", kText,
             "the button's text; the SMS countdown shows in its place for a while"},
            {"AutoSize", kAny, "accepted, no effect"},
            {"Flat", kAny, "accepted, no effect"},
        };
    return properties;
}

bool TuPhoneBtn::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    // bindSkin later copies this text into the tooltip, which hint() returns.
    if (name == "Caption" && textValue(value)) {
        setText(*textValue(value));
        return true;
    }
    return name == "AutoSize" || name == "Flat";
}

} // namespace ui
