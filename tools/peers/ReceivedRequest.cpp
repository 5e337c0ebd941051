/*
 * Keeps one parsed request and answers questions about its headers, which stay in a list in the
 * order received, repeats included, and are matched by name in any case.
 */
#include "peers/ReceivedRequest.h"

namespace peers {

ReceivedRequest::ReceivedRequest(QByteArray method, QUrl url, QByteArray version, Headers headers,
                                 QByteArray body)
    : m_method(std::move(method)), m_url(std::move(url)), m_version(std::move(version)),
      m_headers(std::move(headers)), m_body(std::move(body)) {}

QByteArray ReceivedRequest::value(QByteArrayView name) const {
    for (const auto& [headerName, headerValue] : m_headers)
        if (QByteArrayView(headerName).compare(name, Qt::CaseInsensitive) == 0)
            return headerValue;
    return {};
}

// Looks through every Connection header and every comma-separated option in it, so "Upgrade,
// Keep-Alive" contains "keep-alive".
bool ReceivedRequest::hasConnectionOption(QByteArrayView option) const {
    for (const auto& [name, value] : m_headers) {
        if (QByteArrayView(name).compare("Connection", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& token : value.split(','))
            if (QByteArrayView(token.trimmed()).compare(option, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

bool ReceivedRequest::keepsConnection() const {
    // HTTP/1.1 keeps a connection unless told otherwise; HTTP/1.0 only when asked to.
    if (hasConnectionOption("close"))
        return false;
    return m_version == "HTTP/1.1" || hasConnectionOption("keep-alive");
}

} // namespace peers
