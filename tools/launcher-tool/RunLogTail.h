#pragma once

#include <QStringList>
#include <QTemporaryDir>

// The run log of one subcommand kept in a temporary file, so a failed check
// can name the reason the launcher would have logged for the player's
// operator, without LAUNCHER_LOG_STDERR.
class RunLogTail {
public:
    RunLogTail();
    ~RunLogTail();
    RunLogTail(const RunLogTail&) = delete;
    RunLogTail& operator=(const RunLogTail&) = delete;

    // How many lines the log holds so far.
    qsizetype lineCount() const;
    // The first line after the first `skipped` that reports a failure
    // ("失败"): the cause, where later lines tell its consequences. Empty when none.
    QString firstFailureAfter(qsizetype skipped) const;
    // The last line that contains `text`; empty when none does.
    QString lastLineContaining(const QString& text) const;

private:
    QStringList lines() const;
    QTemporaryDir m_dir;
};
