/*
 * Builds request values: the factories set the address and what the method needs, and the chained
 * setters fill in the rest. Each setter changes the object in place and returns a reference to it,
 * so a chain begun on a temporary must be copied into a value before its statement ends.
 */
#include "net/HttpRequest.h"

namespace net {

HttpRequest HttpRequest::get(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

HttpRequest HttpRequest::postForm(const QUrl& url, const QByteArray& encodedBody) {
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = encodedBody;
    request.contentType = "application/x-www-form-urlencoded";
    return request;
}

HttpRequest& HttpRequest::withUserAgent(const QByteArray& agent) {
    userAgent = agent;
    return *this;
}

HttpRequest& HttpRequest::withNoCache() {
    noCache = true;
    return *this;
}

HttpRequest& HttpRequest::withRedirects(int limit) {
    maxRedirects = limit;
    return *this;
}

// Appended, not replaced; for a name given twice Qt Network sends the later value, since
// setRawHeader() overwrites.
HttpRequest& HttpRequest::withHeader(const QByteArray& name, const QByteArray& value) {
    headers.append({name, value});
    return *this;
}

HttpRequest& HttpRequest::accepting(int status) {
    alsoAccepted.insert(status);
    return *this;
}

HttpRequest& HttpRequest::withTimeouts(int connectMs, int idleMs) {
    connectTimeoutMs = connectMs;
    idleTimeoutMs = idleMs;
    return *this;
}

HttpRequest& HttpRequest::withDeadline(int ms) {
    deadlineMs = ms;
    return *this;
}

HttpRequest& HttpRequest::withMaxBody(qint64 bytes) {
    maxBodyBytes = bytes;
    return *this;
}

HttpRequest& HttpRequest::withLowSpeedLimit(qint64 bytesPerSecond, int windowMs) {
    lowSpeedBytesPerSecond = bytesPerSecond;
    lowSpeedWindowMs = windowMs;
    return *this;
}

HttpRequest& HttpRequest::streamingTo(QIODevice* device) {
    sink = device;
    return *this;
}

// HttpClient::start() chooses libcurl only when both the flag and a sink are set, so this sets
// them together.
HttpRequest& HttpRequest::streamingBulkTo(QIODevice* device) {
    bulk = true;
    return streamingTo(device);
}

} // namespace net
