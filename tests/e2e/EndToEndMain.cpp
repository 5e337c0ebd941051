#include "MachineNetwork.h"
#include "support/RunLogReset.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Before Qt starts a thread: a namespace is entered by a single thread.
    e2e::MachineNetwork::enterOwn();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::resetRunLogBeforeEachTest();
    return RUN_ALL_TESTS();
}
