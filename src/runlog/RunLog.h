#pragma once

#include <QFile>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace runlog {

// Hands one diagnostic line to the run log. Never blocks on I/O, never fails,
// callable from any thread. Callers mask secrets before composing the line.
void WriteLog(const QString& line);

// Passes the text unchanged to the system's debugger output.
void DebugOutput(const QString& text);

// The current local date and time as log lines that carry one begin.
QString logTimestamp();

// A text from outside (a network answer, a document) as a log line carries
// it: its beginning and its full length, never the whole of a large text.
QString logExcerpt(const QString& text);

// What stands in a log line in place of a password, token, key or secret.
inline QString maskedSecret() {
    return QStringLiteral("******");
}

// The sink behind WriteLog: a worker thread appends the lines to a file (once
// one is attached) and, when LAUNCHER_LOG_STDERR is set, to standard error.
class RunLog {
public:
    static RunLog& instance();

    void write(const QString& line);
    // Lines written before a file is attached are kept (up to the queue limit)
    // and go to the file when it is attached.
    void attachFile(const QString& path);
    // Waits until every line handed in so far has been written.
    void flush();
    // Ends the worker after writing what is queued; later lines are dropped.
    void stop();
    // Back to the state at start: no file, nothing queued. Test cases that
    // share a process begin with it, so no case reads another's lines.
    void reset();

    static constexpr std::int64_t kRotateBytes = 4 * 1024 * 1024;
    // One start writes at most this much, so it never pushes the earlier
    // starts out of the kept log on its own; a note marks the cut.
    static constexpr std::int64_t kStartBudgetChars = 2 * 1024 * 1024;
    static constexpr std::size_t kQueueLimit = 20000;

    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

private:
    RunLog();
    ~RunLog();
    void run();
    static bool openOwnerOnly(QFile& file);
    static void appendToFile(std::unique_ptr<QFile>& file, const QByteArray& bytes);
    bool hasSink() const { return m_fileOpen || m_echo; }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<QString> m_queue;
    std::uint64_t m_dropped = 0;
    std::int64_t m_startChars = 0;
    std::uint64_t m_queued = 0;
    std::uint64_t m_written = 0;
    bool m_stopping = false;
    bool m_echo = false;
    QString m_path;
    bool m_pathChanged = false;
    bool m_fileOpen = false;
    std::thread m_worker;
};

} // namespace runlog
