/*
 * Loads one page in stages driven by the event loop: the page itself, rounds of style sheets, then
 * pictures. Each build() either requests the sheets the document still lacks or publishes it and
 * moves on to the pictures. m_pending counts the resources in flight in both phases, and when it
 * reaches zero m_documentReady tells resourceDone() whether to build again or to end. m_finished
 * closes the load: finish() emits its signal only once, and handlers that come later return early.
 */
#include "page/PageLoad.h"

#include "net/HttpClient.h"
#include "page/PageCharset.h"
#include "page/PageLimits.h"

namespace page {

namespace {

net::HttpRequest requestFor(const QUrl& url, qint64 maxBytes) {
    return net::HttpRequest::get(url).withRedirects(limits::kMaxRedirects).withMaxBody(maxBytes);
}

} // namespace

bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty();
}

PageLoad::PageLoad(net::HttpClient& http, QUrl address, QFont font, PictureDecoder decodePicture,
                   QObject* parent)
    : QObject(parent), m_http(http), m_address(std::move(address)), m_font(std::move(font)),
      m_decodePicture(std::move(decodePicture)) {}

PageLoad::~PageLoad() = default;

// A call that ended while it was being started has already emitted finished(), so connecting now
// would miss it; its handler is queued instead. Both ways use this object as context, so no
// handler runs after it is destroyed.
void PageLoad::whenFinished(net::HttpCall* call, std::function<void()> handler) {
    m_calls.append(call);
    if (call->isFinished())
        QMetaObject::invokeMethod(this, std::move(handler), Qt::QueuedConnection);
    else
        connect(call, &net::HttpCall::finished, this, std::move(handler));
}

void PageLoad::start() {
    if (!isWebAddress(m_address)) {
        // Reported as any other failure: after start() has returned.
        QMetaObject::invokeMethod(
            this, [this] { finish(base::Status::failure(QStringLiteral("not a web address"))); },
            Qt::QueuedConnection);
        return;
    }
    net::HttpCall* call = m_http.start(requestFor(m_address, limits::kMaxPageBytes), this);
    whenFinished(call, [this, call] { onPage(call); });
}

void PageLoad::abort() {
    if (m_finished)
        return;
    for (const QPointer<net::HttpCall>& call : m_calls)
        if (call)
            call->abort();
    finish(base::Status::failure(QStringLiteral("the load was cancelled")));
}

void PageLoad::onPage(net::HttpCall* call) {
    // Deferred because this can run inside the call's own signal, and `result` below still refers
    // into the call.
    call->deleteLater();
    if (m_finished)
        return;
    const base::Result<net::HttpResponse>& result = call->result();
    if (!result) {
        finish(base::Status::failure(result.error()));
        return;
    }
    DecodedText decoded = decodePage(result->body, result->header("Content-Type"));
    m_text = std::move(decoded.text);
    m_charset = decoded.charset;
    // After a redirect, relative links must resolve against the address that answered; address()
    // reports the new one as well.
    if (result->finalUrl.isValid())
        m_address = result->finalUrl;
    build();
}

void PageLoad::build() {
    base::Result<std::unique_ptr<PageDocument>> made =
        PageDocument::create(m_text, m_address, m_styleSheets, m_font);
    if (!made) {
        finish(base::Status::failure(made.error()));
        return;
    }
    std::unique_ptr<PageDocument> document = std::move(made.value());
    // Counted before the test: with a limit of 4, builds one to four may request sheets and the
    // fifth is published with whatever it has. If no request could start, m_pending is still zero
    // and this round publishes at once.
    if (++m_rounds <= limits::kMaxImportRounds) {
        for (const QUrl& url : document->missingStyleSheets()) {
            if (m_styleSheets.contains(url))
                continue;
            // The empty entry marks the sheet as asked for, so one that fails or exceeds the
            // budget is not requested again in the next round.
            m_styleSheets.insert(url, QString());
            fetchResource(url, [this, url](net::HttpCall* call) {
                if (const auto& result = call->result())
                    m_styleSheets.insert(
                        url,
                        decodeStyleSheet(result->body, result->header("Content-Type"), m_charset));
            });
        }
        // The page is built again once its style sheets are in.
        if (m_pending > 0)
            return;
    }
    // Copied, because a slot of documentReady() may take the document and destroy it before the
    // pictures are requested.
    const QList<QUrl> pictures = document->pictures();
    m_document = std::move(document);
    m_documentReady = true;
    Q_EMIT documentReady();
    fetchPictures(pictures);
}

void PageLoad::fetchPictures(const QList<QUrl>& pictures) {
    for (const QUrl& url : pictures) {
        fetchResource(url, [this, url](net::HttpCall* call) {
            const auto& result = call->result();
            if (!result)
                return;
            const QImage picture = m_decodePicture(result->body);
            if (!picture.isNull())
                Q_EMIT pictureArrived(url, picture);
        });
    }
    // With no picture started, resourceDone() will never run, so the load has to end here.
    if (m_pending == 0)
        finish(base::success());
}

bool PageLoad::fetchResource(const QUrl& url, std::function<void(net::HttpCall*)> done) {
    if (!isWebAddress(url) || m_resourcesStarted >= limits::kMaxResources)
        return false;
    // Never counted down, so the budget covers the whole load: 10 sheets leave room for 54
    // pictures.
    ++m_resourcesStarted;
    ++m_pending;
    net::HttpCall* call = m_http.start(requestFor(url, limits::kMaxResourceBytes), this);
    whenFinished(call, [this, call, done = std::move(done)] {
        call->deleteLater();
        if (m_finished)
            return;
        // Must come before resourceDone(): the last sheet has to be stored before the page is
        // built again.
        done(call);
        resourceDone();
    });
    return true;
}

void PageLoad::resourceDone() {
    if (--m_pending > 0)
        return;
    if (!m_documentReady)
        build();
    else
        finish(base::success());
}

void PageLoad::finish(const base::Status& status) {
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished(status);
}

} // namespace page
