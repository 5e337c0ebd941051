#pragma once

#include <QString>
#include <QTcpServer>

namespace testsupport {

// Answers every request on 127.0.0.1 with 200 and a body announced as
// `length` bytes, then sends it one byte per `intervalMs`: a server that is
// slow, not dead, so only a deadline ends the wait.
class DrippingHttpServer : public QTcpServer {
    Q_OBJECT
public:
    DrippingHttpServer(qint64 length, int intervalMs);

    QString url(const QString& path) const;
    int requests() const { return m_requests; }

Q_SIGNALS:
    // The `count`th request has just arrived.
    void requestArrived(int count);

private:
    void answer(QTcpSocket* socket);

    qint64 m_length;
    int m_intervalMs;
    int m_requests = 0;
};

} // namespace testsupport
