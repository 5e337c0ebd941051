#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>

class QIODevice;

namespace net {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One HTTP request: a value with fluent setters.
struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QByteArray body;
    QByteArray contentType;
    QByteArray userAgent;
    bool noCache = false;
    int maxRedirects = 0; // followed only to http and https addresses
    HeaderList headers;
    QSet<int> alsoAccepted; // statuses outside 2xx that count as an answer (206, 416, ...)
    int connectTimeoutMs = 15000;
    int idleTimeoutMs = 30000;
    // An answer kept in memory must be complete within the deadline and no
    // larger than the limit: a server that drips a byte at a time keeps the
    // idle timeout alive for ever, one that floods would fill the memory.
    int deadlineMs = 60000;
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    // A streamed answer gives up when fewer than lowSpeedBytesPerSecond
    // arrive over a whole lowSpeedWindowMs (curl's --speed-limit/--speed-time).
    qint64 lowSpeedBytesPerSecond = 1024;
    int lowSpeedWindowMs = 30000;
    // When set, an accepted body streams into it instead of being kept.
    QIODevice* sink = nullptr;
    // A large streamed answer (a game package) travels over libcurl, read at
    // the line's speed straight into the sink. Other requests share Qt
    // Network's kept connections with each other.
    bool bulk = false;
    // The accepted answer's status, length (-1 unknown) and headers arrived,
    // before any of its body: an empty answer goes on, any other text abandons
    // the request with that reason.
    std::function<QString(int status, qint64 contentLength, const HeaderList& headers)> onBegin;
    std::function<void(qint64 received, qint64 total)> onProgress;

    static HttpRequest get(const QUrl& url);
    // An application/x-www-form-urlencoded POST of an already encoded body.
    static HttpRequest postForm(const QUrl& url, const QByteArray& encodedBody);

    HttpRequest& withUserAgent(const QByteArray& agent);
    HttpRequest& withNoCache();
    HttpRequest& withRedirects(int limit);
    HttpRequest& withHeader(const QByteArray& name, const QByteArray& value);
    HttpRequest& accepting(int status);
    HttpRequest& withTimeouts(int connectMs, int idleMs);
    HttpRequest& withDeadline(int ms);
    HttpRequest& withMaxBody(qint64 bytes);
    HttpRequest& withLowSpeedLimit(qint64 bytesPerSecond, int windowMs);
    HttpRequest& streamingTo(QIODevice* device);
    HttpRequest& streamingBulkTo(QIODevice* device);
};

} // namespace net
