/*
 * Downloads server lists, one new worker thread per start call. The worker posts begun, then
 * fetched or failed, as queued calls, so the signals are emitted on the thread that owns the
 * object. The worker's code uses this object, so the destructor waits for it.
 */
#include "catalogue/ServerListFetch.h"

#include "net/HttpClient.h"
#include "runlog/RunLog.h"

#include <QThread>

namespace catalogue {

ServerListFetch::ServerListFetch(QObject* parent) : QObject(parent) {}

ServerListFetch::~ServerListFetch() {
    for (const QPointer<QThread>& worker : std::as_const(m_workers)) {
        if (worker) {
            worker->quit();
            // Blocks until the worker's lambda has returned, so a running fetch delays
            // destruction.
            worker->wait();
        }
    }
}

void ServerListFetch::start(const QUrl& url, int deadlineMs) {
    QThread* worker = QThread::create([this, url, deadlineMs] {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT begun(); }, Qt::QueuedConnection);
        runlog::WriteLog(runlog::logTimestamp() + QStringLiteral(" 请求 Server 列表"));
        net::HttpClient client;
        const auto response = client.fetch(net::HttpRequest::get(url).withDeadline(deadlineMs));
        if (!response) {
            runlog::WriteLog(
                QStringLiteral("下载服务器列表信息失败, 原因:%1").arg(response.error()));
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT failed(); }, Qt::QueuedConnection);
            return;
        }
        runlog::WriteLog(runlog::logTimestamp() + QStringLiteral(" 读取 Server 列表"));
        const QString text = net::utf8Text(response->body);
        QMetaObject::invokeMethod(
            this, [this, text] { Q_EMIT fetched(text); }, Qt::QueuedConnection);
    });
    // A finished worker deletes itself, which turns its QPointer null; the next start prunes such
    // entries.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_workers.removeAll(nullptr);
    m_workers.append(worker);
    worker->start();
}

} // namespace catalogue
