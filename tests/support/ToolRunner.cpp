/*
 * Starts a program, feeds its standard input and spins a local event loop until the program ends,
 * reports an error or runs out of time.
 */
#include "support/ToolRunner.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace testsupport {

QJsonObject ToolRun::json() const {
    // Output that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(out).object();
}

ToolRun runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                   int timeoutMs) {
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    process.write(input);
    // The program sees the end of its input once the written bytes are delivered.
    process.closeWriteChannel();
    loop.exec();
    // Still running means that something other than its end left the loop; it is stopped here
    // before its output is collected.
    if (process.state() != QProcess::NotRunning) {
        ADD_FAILURE() << program.toStdString() << " did not end in time";
        process.kill();
        process.waitForFinished();
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace testsupport
