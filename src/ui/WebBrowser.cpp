/*
 * Shows a web page in a panel with what the build offers: a web engine view, a PageView fed by
 * PageLoad, or just a link to the player's browser. Whatever is shown is the single child m_view,
 * exchanged through showView. Setting an address only shows the link; openSilently and reload
 * start the loading. m_load marks the current PageLoad, and the handlers compare against it to
 * ignore results of an older one. The panel also watches its top-level window and reloads an
 * opened page after a long enough absence.
 */
#include "ui/WebBrowser.h"

#include "net/HttpClient.h"
#include "runlog/RunLog.h"
#include "ui/IuApplication.h"
#include "ui/SkinLimits.h"
#include "ui/SkinValues.h"

#include <QEvent>
#include <QLabel>

#ifdef LAUNCHER_HAS_PAGE_VIEW
#include "page/PageLoad.h"
#include "ui/PageView.h"
#endif

#ifdef LAUNCHER_HAS_WEB_ENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace ui {

using runlog::WriteLog;

namespace {

void openInBrowser(const QString& url) {
    if (IuApplication* app = application())
        app->OpenURL(url);
}

// The address as a link that opens in the player's browser.
QLabel* linkLabel(const QString& url, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Escaping keeps quotes and ampersands in the address from breaking the markup: a&b is written
    // as a&amp;b and comes back as a&b on a click.
    label->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), url.toHtmlEscaped()));
    QObject::connect(label, &QLabel::linkActivated, label, openInBrowser);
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
    // False answers the script as if the player had cancelled, so the page carries on without a
    // dialog.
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
#if defined(LAUNCHER_HAS_WEB_ENGINE) || defined(LAUNCHER_HAS_PAGE_VIEW)
    return true;
#else
    return false;
#endif
}

// Null while the link or nothing is shown, so callers use it to ask whether a loaded page is on
// display.
PageView* TuWebBrowser::pageView() const {
#ifdef LAUNCHER_HAS_PAGE_VIEW
    return qobject_cast<PageView*>(m_view);
#else
    return nullptr;
#endif
}

// Deletes the previous view and takes the new one, which must already be a child of this panel.
// Null leaves the panel empty.
void TuWebBrowser::showView(QWidget* view) {
    delete m_view;
    m_view = view;
    if (!m_view)
        return;
    // A new child gets no resize event from the panel and stays hidden in a visible parent, so
    // both are done here.
    m_view->setGeometry(rect());
    m_view->show();
}

void TuWebBrowser::showLink() {
    showView(linkLabel(m_url, this));
}

void TuWebBrowser::setOpenUrl(const QString& url) {
    m_url = url;
    showLink();
}

void TuWebBrowser::openSilently() {
    // Skips the work when this address is already loading or on display. After a failure neither
    // holds, so the next call tries again. With the web engine neither ever holds, and each call
    // loads.
    if (m_url == m_loadedUrl && (!m_load.isNull() || pageView()))
        return;
    load();
}

void TuWebBrowser::reload() {
    load();
}

void TuWebBrowser::load() {
    m_loadedUrl = m_url;
#if defined(LAUNCHER_HAS_WEB_ENGINE)
    auto* web = new QWebEngineView(this);
    // The page is a child of the view and is deleted with it.
    web->setPage(new SilentPage(web));
    web->setContextMenuPolicy(Qt::NoContextMenu);
    showView(web);
    web->setUrl(QUrl(m_url));
#elif defined(LAUNCHER_HAS_PAGE_VIEW)
    // A load given up on ends unheard.
    if (m_load) {
        // Disconnected before the abort, so a signal sent while aborting cannot reach the
        // handlers.
        m_load->disconnect(this);
        m_load->abort();
        m_load->deleteLater();
    }
    if (!m_http)
        m_http = std::make_unique<net::HttpClient>();
    auto* load = new page::PageLoad(
        *m_http, QUrl(m_url), font(),
        [](const QByteArray& bytes) {
            return limits::decodePicture(bytes, [](QSize size) {
                WriteLog(QStringLiteral("网页图片过大 %1x%2, 不显示")
                             .arg(size.width())
                             .arg(size.height()));
            });
        },
        this);
    // Set before start, because the handlers accept only the load that m_load points to.
    m_load = load;
    connect(load, &page::PageLoad::documentReady, this, [this, load] { onDocumentReady(load); });
    connect(load, &page::PageLoad::pictureArrived, this,
            [this, load](const QUrl& url, const QImage& picture) {
                // A picture is dropped if its load was replaced or no page is there to take it.
                if (load == m_load && pageView())
                    pageView()->addPicture(url, picture);
            });
    connect(load, &page::PageLoad::finished, this, [this, load](const base::Status& status) {
        onLoadFinished(load, !status.ok(), status.ok() ? QString() : status.error());
    });
    // While the first page loads, the panel is the skin's backdrop.
    if (!pageView())
        showView(nullptr);
    // Started last, with the signals connected and m_load set, so that even an immediate result is
    // handled.
    load->start();
#else
    // No page can be embedded in this build, so the link stays and listeners are told that no page
    // is shown.
    showLink();
    Q_EMIT loadFinished(false);
#endif
}

void TuWebBrowser::onDocumentReady(page::PageLoad* load) {
#ifdef LAUNCHER_HAS_PAGE_VIEW
    if (load != m_load)
        return;
    auto* view = new PageView(load->takeDocument(), this);
    connect(view, &PageView::linkActivated, this,
            [](const QUrl& url) { openInBrowser(url.toString()); });
    // An earlier page stays visible until this point, so a refresh does not blank the panel.
    showView(view);
#else
    Q_UNUSED(load);
#endif
}

void TuWebBrowser::onLoadFinished(page::PageLoad* load, bool failed, const QString& reason) {
#ifdef LAUNCHER_HAS_PAGE_VIEW
    // Deleted later, not at once, because this runs inside a signal of the load itself.
    load->deleteLater();
    if (load != m_load)
        return;
    m_load.clear();
    // A failed refresh keeps the page already shown; the link appears only when there is none.
    if (failed && !pageView()) {
        WriteLog(QStringLiteral("网页载入失败 %1: %2").arg(m_url, reason));
        showLink();
    } else if (!failed) {
        WriteLog(QStringLiteral("网页载入完成 ") + m_url);
    }
    // Reports whether a page is on display, not whether this load succeeded: a failed refresh over
    // an older page still sends true.
    Q_EMIT loadFinished(pageView() != nullptr);
#else
    Q_UNUSED(load);
    Q_UNUSED(failed);
    Q_UNUSED(reason);
#endif
}

void TuWebBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

void TuWebBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    // The top-level window can change when the panel is reparented. The filter then moves to the
    // new one, and repeated shows in the same window change nothing.
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

bool TuWebBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow &&
        (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Hide ||
         event->type() == QEvent::Show))
        windowVisibilityChanged();
    return QWidget::eventFilter(watched, event);
}

void TuWebBrowser::windowVisibilityChanged() {
    const bool away = !m_watchedWindow->isVisible() || m_watchedWindow->isMinimized();
    if (away) {
        // Started only once per absence: minimised at 0 s, hidden at 40 s and shown at 100 s
        // counts as 100 s.
        if (!m_hiddenFor.isValid())
            m_hiddenFor.start();
        return;
    }
    if (!m_hiddenFor.isValid())
        return;
    const bool stale = std::chrono::milliseconds(m_hiddenFor.elapsed()) >= m_refreshAfterHidden;
    // Cleared even when the page is still fresh, so the next absence is measured from its own
    // start.
    m_hiddenFor.invalidate();
    // A page never opened stays the link until the catalogue opens it.
    if (stale && !m_loadedUrl.isEmpty()) {
        WriteLog(QStringLiteral("网页刷新 ") + m_url);
        reload();
    }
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
    // Align is accepted with any value and ignored. Other names, and an OpenUrl that is not text,
    // return false.
    return name == "Align";
}

} // namespace ui
