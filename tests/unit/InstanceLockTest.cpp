#include "os/InstanceLock.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

using Outcome = os::InstanceLock::Outcome;

TEST(InstanceLock, OneHolderPerNameUntilItLetsGo) {
    const QString name =
        QStringLiteral("_Vok_LOGIN_test_") + QUuid::createUuid().toString(QUuid::Id128);
    auto first = std::make_unique<os::InstanceLock>(name);
    ASSERT_EQ(first->acquire(), Outcome::Acquired) << first->errorString().toStdString();

    os::InstanceLock second(name);
    EXPECT_EQ(second.acquire(), Outcome::HeldElsewhere);
    os::InstanceLock other(name + QStringLiteral("-other"));
    EXPECT_EQ(other.acquire(), Outcome::Acquired);

    first.reset();
    os::InstanceLock third(name);
    EXPECT_EQ(third.acquire(), Outcome::Acquired) << third.errorString().toStdString();
}

} // namespace
