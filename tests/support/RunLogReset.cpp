/*
 * Registers a gtest listener that resets the process-wide run log as each test starts; gtest owns
 * the listener once it is appended.
 */
#include "support/RunLogReset.h"

#include "runlog/RunLog.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

class RunLogReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { runlog::RunLog::instance().reset(); }
};

} // namespace

void resetRunLogBeforeEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunLogReset);
}

} // namespace testsupport
