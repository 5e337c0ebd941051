// Each end-to-end case runs in a network namespace of its own, so the account
// platform's fixed port can be held by anything else on the host.
#include "MachineNetwork.h"

#include "PlayerMachine.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// "net:[inode]", the same text for two processes of one namespace.
std::string networkOf(qint64 pid) {
    char target[64] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/ns/net";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

TEST(MachineNetworkTest, TheDemoPeersListenInTheTestsOwnNetwork) {
    const e2e::MachineNetwork& network = e2e::MachineNetwork::current();
    if (!network.ownNamespace)
        GTEST_SKIP() << "no network namespace here (" << network.reason.toStdString()
                     << "): machines share the host's network under a lock";
    e2e::PlayerMachine machine;
    ASSERT_TRUE(machine.ready());
    ASSERT_TRUE(machine.startDemo());

    const std::string own = networkOf(::getpid());
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own, networkOf(::getppid())) << "the test runner's network is shared";
    EXPECT_EQ(networkOf(machine.demoProcessId()), own);
}

} // namespace
