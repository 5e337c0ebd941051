#include "ui/OtherControls.h"

#include "ui/IuApplication.h"
#include "ui/SkinValues.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

#ifdef LAUNCHER_HAS_WEB_ENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace ui {

TuProgressBar::TuProgressBar(QWidget* parent) : QProgressBar(parent), SkinControl(this) {
    setTextVisible(false);
    setRange(0, 0);
    setValue(0);
    setRange(0, 100);
}

void TuProgressBar::paintEvent(QPaintEvent*) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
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
    if (name == "Caption" && textValue(value)) {
        setText(*textValue(value));
        return true;
    }
    return name == "AutoSize" || name == "Flat";
}

namespace {

// Opens an address in the player's browser through the controller.
QLabel* linkLabel(const QString& url, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), url.toHtmlEscaped()));
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
        if (IuApplication* app = application())
            app->OpenURL(link);
    });
    return label;
}

#ifdef LAUNCHER_HAS_WEB_ENGINE
// A page that shows no script dialogs and opens no further windows.
class SilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
};
#endif

} // namespace

TuWebBrowser::TuWebBrowser(QWidget* parent) : QWidget(parent), SkinControl(this) {}

TuWebBrowser::~TuWebBrowser() = default;

bool TuWebBrowser::embedsPages() {
#ifdef LAUNCHER_HAS_WEB_ENGINE
    return true;
#else
    return false;
#endif
}

void TuWebBrowser::showView(QWidget* view) {
    delete m_view;
    m_view = view;
    m_view->setGeometry(rect());
    m_view->show();
}

void TuWebBrowser::setOpenUrl(const QString& url) {
    m_url = url;
    showView(linkLabel(url, this));
}

void TuWebBrowser::openSilently() {
#ifdef LAUNCHER_HAS_WEB_ENGINE
    auto* web = new QWebEngineView(this);
    web->setPage(new SilentPage(web));
    web->setContextMenuPolicy(Qt::NoContextMenu);
    showView(web);
    web->setUrl(QUrl(m_url));
#else
    showView(linkLabel(m_url, this));
#endif
}

void TuWebBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

const SkinProperties& TuWebBrowser::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"OpenUrl", kText, "the page shown at start; the catalogue's page address replaces it"},
            {"Align", kAny, "accepted, no effect"},
        };
    return properties;
}

bool TuWebBrowser::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "OpenUrl" && textValue(value)) {
        setOpenUrl(*textValue(value));
        return true;
    }
    return name == "Align";
}

} // namespace ui
