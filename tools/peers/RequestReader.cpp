/*
 * Cuts complete requests out of a growing byte buffer. append() adds what arrived and next()
 * removes one request per call, so several that came together take several calls. When next()
 * returns nothing, refusal() tells whether more bytes can help or reading has ended. After a
 * refusal both calls do nothing.
 */
#include "peers/RequestReader.h"

#include <algorithm>

namespace peers {

namespace {

// Stricter than toLongLong(), which would also take a sign such as "+5".
bool isDecimal(const QByteArray& text) {
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

QList<QByteArray> linesOf(const QByteArray& head) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype end; (end = head.indexOf("\r\n", start)) >= 0; start = end + 2)
        lines.append(head.mid(start, end - start));
    // The last line has no line end of its own. Adding it even when empty means the list has at
    // least one entry for lines.first().
    lines.append(head.mid(start));
    return lines;
}

QUrl targetUrl(const QByteArray& target) {
    // Only the first "?" divides: "/a?b?c" has the path "/a" and the query "b?c".
    const qsizetype question = target.indexOf('?');
    QUrl url;
    url.setPath(QString::fromUtf8(question < 0 ? target : target.left(question)),
                QUrl::TolerantMode);
    if (question >= 0)
        url.setQuery(QString::fromUtf8(target.mid(question + 1)), QUrl::TolerantMode);
    return url;
}

} // namespace

void RequestReader::append(const QByteArray& bytes) {
    if (m_refusal != 0)
        return;
    // More than one request may hold: a client that keeps sending is cut off.
    if (m_buffer.size() + bytes.size() > kMaxHeadBytes + kMaxBodyBytes) {
        refuse(413);
        return;
    }
    m_buffer += bytes;
}

std::optional<ReceivedRequest> RequestReader::refuse(int status) {
    m_refusal = status;
    // Requests already waiting behind the refused one are dropped as well.
    m_buffer.clear();
    return std::nullopt;
}

std::optional<ReceivedRequest> RequestReader::next() {
    if (m_refusal != 0)
        return std::nullopt;
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    // The second test refuses an endless head once it passes the limit, without waiting for its
    // blank line.
    if (headEnd > kMaxHeadBytes || (headEnd < 0 && m_buffer.size() > kMaxHeadBytes))
        return refuse(431);
    if (headEnd < 0)
        return std::nullopt;

    const QList<QByteArray> lines = linesOf(m_buffer.left(headEnd));
    const QList<QByteArray> requestLine = lines.first().split(' ');
    // split() keeps empty parts, so a doubled space gives four parts and is refused.
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[1].startsWith('/') ||
        (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0"))
        return refuse(400);

    ReceivedRequest::Headers headers;
    QByteArray contentLength;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        const QByteArray name = lines[i].left(colon);
        if (colon <= 0 || name.contains(' ') || name.contains('\t'))
            return refuse(400);
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        // Without decoding the chunks there is no telling where the next request starts.
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            return refuse(501);
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Repeated lengths must agree as text: "5" and "5" pass, "5" and "05" do not.
            if (!isDecimal(value) || (!contentLength.isEmpty() && value != contentLength))
                return refuse(400);
            contentLength = value;
        }
        headers.append({name, value});
    }
    bool lengthFits = true;
    const qint64 length = contentLength.isEmpty() ? 0 : contentLength.toLongLong(&lengthFits);
    if (!lengthFits || length > kMaxBodyBytes)
        return refuse(413);

    const qsizetype bodyStart = headEnd + 4;
    // Nothing has been removed yet, so the next call parses the same head again.
    if (m_buffer.size() - bodyStart < length)
        return std::nullopt;
    QByteArray body = m_buffer.mid(bodyStart, length);
    // Leaves the buffer at the start of the next request: with headEnd 50 and a 10-byte body, 64
    // bytes go.
    m_buffer.remove(0, bodyStart + length);
    return ReceivedRequest(requestLine[0], targetUrl(requestLine[1]), requestLine[2],
                           std::move(headers), std::move(body));
}

} // namespace peers
