#pragma once

#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// The run log's lines from now on, read back from a file of its own.
class RunLogCapture {
public:
    RunLogCapture();
    ~RunLogCapture();
    RunLogCapture(const RunLogCapture&) = delete;
    RunLogCapture& operator=(const RunLogCapture&) = delete;

    // Every line written so far.
    QStringList lines() const;

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
