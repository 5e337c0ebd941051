#pragma once

#include "catalogue/CatalogueView.h"
#include "ui/SkinControl.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

namespace net {
class HttpClient;
}
namespace page {
class PageLoad;
}

namespace ui {

class PageView;

// The operator's page, the centre of the main window. It is laid out by our
// light HTML view (or, in a Linux build that opts in, shown by Qt
// WebEngine); until it is opened, and when it cannot be shown, the panel
// holds its address as a link to open in the player's browser. While it
// loads, the skin's backdrop shows through.
class TuWebBrowser : public QWidget, public SkinControl, public catalogue::IWebPage {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshAfterHidden = std::chrono::minutes(10);

    const SkinProperties& skinProperties() const override;
    explicit TuWebBrowser(QWidget* parent = nullptr);
    ~TuWebBrowser() override;

    const QString& OpenUrl() const { return m_url; }
    void setOpenUrl(const QString& url);

    // IWebPage: no scripts, no new windows; the skin's address is loaded
    // unless it is the page already shown or loading.
    QString address() const override { return m_url; }
    void openSilently() override;
    // Loads the page again, the one shown staying until the new one can show.
    void reload();

    // Whether the page shows inside the launcher rather than as a link.
    static bool embedsPages();
    QWidget* view() const { return m_view; }
    // The rendered page, when one shows.
    PageView* pageView() const;
    // A window minimised or hidden for longer than this reloads the page
    // when it comes back.
    void setRefreshAfterHidden(std::chrono::milliseconds after) { m_refreshAfterHidden = after; }

Q_SIGNALS:
    // A load ended, pictures included: `shown` is false when the link shows.
    void loadFinished(bool shown);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showView(QWidget* view);
    void showLink();
    void load();
    void onDocumentReady(page::PageLoad* load);
    void onLoadFinished(page::PageLoad* load, bool failed, const QString& reason);
    void windowVisibilityChanged();

    QString m_url;
    QString m_loadedUrl;       // the address shown or loading
    QWidget* m_view = nullptr; // owned as a child
    QPointer<page::PageLoad> m_load;
    std::unique_ptr<net::HttpClient> m_http; // the page's own: its cookies stay apart
    QPointer<QWidget> m_watchedWindow;
    QElapsedTimer m_hiddenFor;
    std::chrono::milliseconds m_refreshAfterHidden = kRefreshAfterHidden;
};

} // namespace ui
