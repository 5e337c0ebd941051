#include "support/RunLogReset.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::resetRunLogBeforeEachTest();
    return RUN_ALL_TESTS();
}
