/*
 * Sends the process-wide run log to a temporary file for the object's lifetime and searches it by
 * reading the file afresh on each query. Take lineCount() before a step and pass it to
 * firstFailureAfter() to see that step's failures alone.
 */
#include "RunLogTail.h"

#include "runlog/RunLog.h"

#include <QFile>

namespace {

QString logPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("run.log"));
}

} // namespace

RunLogTail::RunLogTail() {
    if (m_dir.isValid())
        runlog::RunLog::instance().attachFile(logPath(m_dir));
}

RunLogTail::~RunLogTail() {
    // The log must let go of the file before m_dir, destroyed after this body, deletes the folder.
    runlog::RunLog::instance().attachFile(QString());
    runlog::RunLog::instance().flush();
}

QStringList RunLogTail::lines() const {
    // Brings buffered lines into the file first.
    runlog::RunLog::instance().flush();
    QFile file(logPath(m_dir));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qsizetype RunLogTail::lineCount() const {
    return lines().size();
}

QString RunLogTail::firstFailureAfter(qsizetype skipped) const {
    for (const QString& line : lines().mid(skipped))
        if (line.contains(QStringLiteral("失败")))
            return line.trimmed();
    return {};
}

QString RunLogTail::lastLineContaining(const QString& text) const {
    const QStringList all = lines();
    for (auto line = all.crbegin(); line != all.crend(); ++line)
        if (line->contains(text))
            return line->trimmed();
    return {};
}
