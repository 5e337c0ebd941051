#pragma once

#include "net/HttpCall.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace net {

// A request carried by Qt Network: its answer kept in memory or streamed.
class QtHttpCall : public HttpCall {
    Q_OBJECT
public:
    QtHttpCall(QNetworkAccessManager* manager, HttpRequest request, QObject* parent);

private:
    void stopTransfer() override;
    void send(const QUrl& url);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    qint64 contentLength() const;
    QString transportError() const;

    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_chunk; // the reused block of a streamed body
};

} // namespace net
