/*
 * Attaches the process-wide run log to a file in a temporary folder and reads that file back on
 * request.
 */
#include "support/RunLogCapture.h"

#include "runlog/RunLog.h"

#include <QFile>

namespace testsupport {

namespace {

QString logPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("run.log"));
}

} // namespace

RunLogCapture::RunLogCapture() {
    runlog::RunLog::instance().reset();
    runlog::RunLog::instance().attachFile(logPath(m_dir));
}

RunLogCapture::~RunLogCapture() {
    // Runs before m_dir removes its folder, so the log no longer uses the file by then.
    runlog::RunLog::instance().reset();
}

QStringList RunLogCapture::lines() const {
    runlog::RunLog::instance().flush();
    QFile file(logPath(m_dir));
    // The run log is a text file: CR LF on Windows.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Text that ends in a newline splits into one empty string too many: "a\n" gives "a" and "".
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace testsupport
