#include "ui/OtherControls.h"

#include "ui/IuApplication.h"
#include "ui/SkinValues.h"

namespace ui {

TuProgressBar::TuProgressBar(QWidget* parent) : QProgressBar(parent), SkinControl(this) {
    setTextVisible(false);
    setRange(0, 0);
    setValue(0);
    setRange(0, 100);
}

bool TuProgressBar::setOwnProperty(QByteArrayView name, const StreamValue& value) {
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

bool TuPhoneBtn::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Caption" && textValue(value)) {
        setText(*textValue(value));
        return true;
    }
    return name == "AutoSize" || name == "Flat";
}

TuWebBrowser::TuWebBrowser(QWidget* parent) : QLabel(parent), SkinControl(this) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    connect(this, &QLabel::linkActivated, this, [](const QString& url) {
        if (IuApplication* app = application())
            app->OpenURL(url);
    });
}

void TuWebBrowser::setOpenUrl(const QString& url) {
    m_url = url;
    setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), url.toHtmlEscaped()));
}

bool TuWebBrowser::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "OpenUrl" && textValue(value)) {
        setOpenUrl(*textValue(value));
        return true;
    }
    return name == "Align";
}

} // namespace ui
