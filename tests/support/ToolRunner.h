#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

namespace testsupport {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QJsonObject json() const;
};

// Runs a program to its end while this thread's event loop keeps serving
// the fake peers the program talks to.
ToolRun runProgram(const QString& program, const QStringList& arguments,
                   const QByteArray& input = {}, int timeoutMs = 60000);

} // namespace testsupport
