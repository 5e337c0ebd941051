#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QThread;

namespace catalogue {

// Fetches server lists on worker threads, so a slow catalogue service never
// holds the window; each answer comes back on the thread that owns this.
class ServerListFetch : public QObject {
    Q_OBJECT
public:
    explicit ServerListFetch(QObject* parent = nullptr);
    // Ends the local event loop of a fetch still running; its answer is dropped.
    ~ServerListFetch() override;

    // `deadlineMs` bounds the whole answer, however slowly it arrives.
    void start(const QUrl& url, int deadlineMs);

Q_SIGNALS:
    void begun();
    void fetched(const QString& text);
    void failed();

private:
    QList<QPointer<QThread>> m_workers;
};

} // namespace catalogue
