#pragma once

#include "base/Result.h"
#include "runlog/Print.h"

#include <QString>
#include <optional>

namespace update {

// How the package downloader, a set of update items and the self-update tell
// whoever shows them how far they are: the launcher's status panel, the
// operator's tool. Sizes are 64-bit. Called on the UI thread only.
class ProgressListener : public runlog::IPrintSink {
public:
    // Print, from IPrintSink: a status line the player reads, kept in the run log.

    // A passing line (counts, rates) that the run log does not keep; without
    // a kind, the colour shown stays.
    virtual void progressText(const QString& /*text*/,
                              std::optional<runlog::MessageKind> /*kind*/) {}
    // `done` of the job's `count` steps (files, packages) are behind it.
    virtual void stepsChanged(qint64 /*done*/, qint64 /*count*/) {}
    virtual void fileStarted(const QString& /*name*/) {}
    // `position` of the current file's `size`: bytes, or members while unpacking.
    virtual void fileProgressed(qint64 /*position*/, qint64 /*size*/) {}
    // What the current file's figures do not say, such as its rate.
    virtual void fileHint(const QString& /*text*/) {}
    virtual void fileFinished() {}
    // The job ended; a failed one leaves the figures where it stopped.
    virtual void finished(const base::Status& /*result*/) {}

    // Tells no one: for a job that has no listener.
    static ProgressListener& nobody();
};

} // namespace update
