#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QUrl>

namespace peers {

// One HTTP request as a peer received it.
class ReceivedRequest {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    ReceivedRequest(QByteArray method, QUrl url, QByteArray version, Headers headers,
                    QByteArray body);

    const QByteArray& method() const { return m_method; }
    // The path and query of the request target.
    const QUrl& url() const { return m_url; }
    const QByteArray& body() const { return m_body; }
    // The first header of that name in any case; empty when absent.
    QByteArray value(QByteArrayView name) const;
    // Whether the client expects the connection to stay open after the answer.
    bool keepsConnection() const;

private:
    bool hasConnectionOption(QByteArrayView option) const;

    QByteArray m_method;
    QUrl m_url;
    QByteArray m_version;
    Headers m_headers;
    QByteArray m_body;
};

} // namespace peers
