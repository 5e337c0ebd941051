/*
 * Supplies one shared listener that ignores every report, so a job without an audience needs no
 * null checks.
 */
#include "update/ProgressListener.h"

namespace update {

namespace {

class NoListener : public ProgressListener {
public:
    void Print(const QString&, runlog::MessageKind) override {}
};

} // namespace

ProgressListener& ProgressListener::nobody() {
    static NoListener nobody;
    return nobody;
}

} // namespace update
