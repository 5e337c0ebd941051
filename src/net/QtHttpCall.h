#pragma once

#include "net/HttpCall.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace net {

// A request whose answer is kept in memory, carried by Qt Network.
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
};

} // namespace net
