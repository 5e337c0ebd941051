#pragma once

#include "base/Result.h"
#include "page/PageDocument.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

namespace net {
class HttpCall;
class HttpClient;
} // namespace net

namespace page {

// Fetches an operator's page and what it is drawn from, never blocking the
// thread: the page (at most 2 MiB), then its style sheets, then its pictures
// (style sheets and pictures together at most 64, each at most 4 MiB); only
// http and https addresses, redirects followed as everywhere.
class PageLoad : public QObject {
    Q_OBJECT
public:
    // Pictures are decoded by the caller's rules; a null image is none.
    using PictureDecoder = std::function<QImage(const QByteArray& bytes)>;

    PageLoad(net::HttpClient& http, QUrl address, QFont font, PictureDecoder decodePicture,
             QObject* parent = nullptr);
    ~PageLoad() override;

    const QUrl& address() const { return m_address; }
    void start();
    // Stops every transfer; finished() follows with a failure.
    void abort();
    // The page with its style sheets, once documentReady() has come.
    std::unique_ptr<PageDocument> takeDocument() { return std::move(m_document); }

Q_SIGNALS:
    // The page can show; its pictures follow through pictureArrived().
    void documentReady();
    void pictureArrived(const QUrl& url, const QImage& picture);
    // The end: a failure before documentReady() leaves nothing to show.
    void finished(const base::Status& status);

private:
    // Runs `handler` once the call has ended, also when it ended at its start.
    void whenFinished(net::HttpCall* call, std::function<void()> handler);
    void onPage(net::HttpCall* call);
    // Builds the page with the style sheets so far; fetches those it still lacks.
    void build();
    void fetchPictures(const QList<QUrl>& pictures);
    // Starts a resource within the budget; false when none is left.
    bool fetchResource(const QUrl& url, std::function<void(net::HttpCall*)> done);
    void resourceDone();
    void finish(const base::Status& status);

    net::HttpClient& m_http;
    QUrl m_address;
    QFont m_font;
    PictureDecoder m_decodePicture;
    QString m_text;
    QByteArray m_charset;
    QHash<QUrl, QString> m_styleSheets; // a sheet that failed stays empty
    std::unique_ptr<PageDocument> m_document;
    QList<QPointer<net::HttpCall>> m_calls;
    int m_resourcesStarted = 0;
    int m_pending = 0;
    int m_rounds = 0;
    bool m_documentReady = false;
    bool m_finished = false;
};

// Whether an address is one the launcher fetches or opens: http or https.
bool isWebAddress(const QUrl& url);

} // namespace page
