/*
 * Queues log lines from any thread and lets one worker thread write them to a file, to stderr or
 * to both. Callers only touch the queue and counters under m_mutex; the worker owns the file and
 * releases the lock while it writes, so a slow disk does not hold callers up. m_wake tells the
 * worker of new work, and m_drained tells flush that a round of writing is over. Lines wait in the
 * queue until there is somewhere to write them.
 */
#include "runlog/RunLog.h"

#include "os/DebugOutput.h"
#include "os/OwnerOnlyFile.h"
#include "runlog/Diagnostics.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace runlog {

void WriteLog(const QString& line) {
    RunLog::instance().write(line);
}

void DebugOutput(const QString& text) {
    os::debugOutput(text);
}

QString logTimestamp() {
    // The format follows the system's locale, so the text differs between machines and is not fit
    // for parsing.
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

QString logExcerpt(const QString& text) {
    constexpr qsizetype kExcerptChars = 300;
    // Exactly 300 characters pass unchanged; 301 give the first 300 followed by "... (301
    // characters in all)".
    if (text.size() <= kExcerptChars)
        return text;
    return text.left(kExcerptChars) + QStringLiteral("... (%1 characters in all)").arg(text.size());
}

RunLog& RunLog::instance() {
    // Never destroyed: other threads and late static destructors may still log.
    static RunLog* const log = [] {
        auto* created = new RunLog;
        // Stopping at exit joins the worker, which first writes the lines still queued if it has a
        // sink.
        std::atexit([] { RunLog::instance().stop(); });
        return created;
    }();
    return *log;
}

RunLog::RunLog() : m_echo(qEnvironmentVariableIsSet("LAUNCHER_LOG_STDERR")) {
    m_worker = std::thread([this] { run(); });
}

RunLog::~RunLog() {
    stop();
}

void RunLog::write(const QString& line) {
    {
        std::lock_guard lock(m_mutex);
        // Once the budget is used up, lines are ignored without being counted as dropped.
        if (m_stopping || m_startChars >= kStartBudgetChars)
            return;
        if (m_queue.size() >= kQueueLimit) {
            ++m_dropped;
            return;
        }
        // The extra 1 stands for the newline. The line that reaches the budget is replaced by the
        // notice, so the notice appears once per budget.
        m_startChars += line.size() + 1;
        m_queue.push_back(m_startChars < kStartBudgetChars
                              ? line
                              : QStringLiteral("(run log: this start has written its share; "
                                               "its later lines are left out)"));
        ++m_queued;
    }
    m_wake.notify_one();
}

void RunLog::attachFile(const QString& path) {
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
        // The worker opens the file, not the caller. It does so before it writes, so lines queued
        // while there was no sink end up in the new file.
        m_pathChanged = true;
    }
    m_wake.notify_one();
}

void RunLog::flush() {
    std::unique_lock lock(m_mutex);
    // The target covers the lines queued up to now. Without a sink or a pending path change they
    // could not be written, so the wait ends instead of hanging.
    const std::uint64_t target = m_queued;
    m_wake.notify_one();
    m_drained.wait(
        lock, [&] { return m_written >= target || (!hasSink() && !m_pathChanged) || m_stopping; });
}

void RunLog::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep.
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
    m_drained.notify_all();
}

void RunLog::reset() {
    {
        std::lock_guard lock(m_mutex);
        // The discarded lines will not be written, so they leave the count too; otherwise flush
        // would wait for them. With 10 queued, 6 written, 3 waiting and 1 being written, the count
        // becomes 7 and flush waits for that one.
        m_queued -= m_queue.size();
        m_queue.clear();
        m_dropped = 0;
        m_startChars = 0;
        if (!m_path.isEmpty()) {
            m_path.clear();
            m_pathChanged = true;
        }
    }
    m_wake.notify_one();
    flush();
}

void RunLog::run() {
    std::unique_ptr<QFile> file;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock,
                    [&] { return m_stopping || m_pathChanged || (hasSink() && !m_queue.empty()); });
        if (m_pathChanged) {
            m_pathChanged = false;
            file.reset();
            if (!m_path.isEmpty()) {
                file = std::make_unique<QFile>(m_path);
                if (!openOwnerOnly(*file))
                    file.reset();
            }
            m_fileOpen = file != nullptr;
        }
        while (hasSink() && !m_queue.empty()) {
            QString line = std::move(m_queue.front());
            m_queue.pop_front();
            // The number of dropped lines is taken and zeroed in one step under the lock, then
            // reported ahead of the next line written.
            const std::uint64_t dropped = std::exchange(m_dropped, 0);
            const bool echo = m_echo;
            lock.unlock();
            if (dropped > 0)
                line = QStringLiteral("(run log: %1 lines dropped)\n").arg(dropped) + line;
            const QByteArray bytes = line.toUtf8() + '\n';
            if (file)
                appendToFile(file, bytes);
            if (echo)
                std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            lock.lock();
            // appendToFile may have given the file up, so the flag is refreshed before the loop
            // tests for a sink again.
            m_fileOpen = file != nullptr;
            ++m_written;
        }
        m_drained.notify_all();
        // Tested after the writing loop, so a stop does not cut off lines that can still be
        // written.
        if (m_stopping)
            return;
    }
}

// The log tells what the player did and where: for the player's eyes only.
bool RunLog::openOwnerOnly(QFile& file) {
    // Access is restricted before opening; if that fails, the file is not opened at all. Append
    // mode keeps the lines of earlier runs.
    return os::restrictToOwner(file.fileName()) && file.open(QIODevice::Append | QIODevice::Text);
}

void RunLog::appendToFile(std::unique_ptr<QFile>& file, const QByteArray& bytes) {
    // The size is tested before the write, so a file can exceed the limit by its last line.
    if (file->size() >= kRotateBytes) {
        const QString path = file->fileName();
        const QString previous = path + QStringLiteral(".1");
        file->close();
        // QFile::rename does not overwrite an existing file, so the older copy has to go first.
        QFile::remove(previous);
        // The run log cannot report its own trouble; it goes on in the full file.
        if (!QFile::rename(path, previous))
            qCWarning(lcRunLog) << "cannot rotate the run log" << path;
        // The static rename leaves this object's file name alone, so this opens a new file under
        // the original path. On failure the worker's pointer is reset, and file logging ends until
        // a path is attached again.
        if (!openOwnerOnly(*file)) {
            file.reset();
            return;
        }
    }
    file->write(bytes);
    // Flushed line by line, so that lines already written survive a crash of the process.
    file->flush();
}

} // namespace runlog
