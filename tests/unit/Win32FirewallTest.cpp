// The firewall exception: the call order against stand-ins of the system's
// firewall objects, and against Wine's own, which answer success to
// everything, only that nothing fails.

#include "FakeFirewall.h"
#include "os/win32/FirewallRule.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kRule = QStringLiteral("VokLogin");
const QString kImage = QStringLiteral("D:\\游戏 Games\\launcher.exe");

const QStringList kChain = {
    QStringLiteral("manager.LocalPolicy"),
    QStringLiteral("policy.CurrentProfile"),
    QStringLiteral("profile.AuthorizedApplications"),
};

const QString kRemoval = QStringLiteral("applications.Remove ") + kImage;
const QString kAddition = QStringLiteral("applications.Add ") + kImage +
                          QStringLiteral(" | VokLogin | scope 0 | ip 2 | enabled -1");

} // namespace

TEST(Win32FirewallRule, MakesTheRuleThenReplacesTheProgramsOlderOne) {
    fakefw::Firewall firewall;
    EXPECT_EQ(os::addFirewallRule(firewall.manager, firewall.entry, kRule, kImage), S_OK);

    // All addresses, either IP version, enabled; the chain is walked anew for
    // the addition.
    const QStringList expected =
        QStringList{
            QStringLiteral("entry.ProcessImageFileName ") + kImage,
            QStringLiteral("entry.Name VokLogin"),
            QStringLiteral("entry.Scope 0"),
            QStringLiteral("entry.IpVersion 2"),
            QStringLiteral("entry.Enabled -1"),
        } +
        kChain + QStringList{kRemoval} + kChain + QStringList{kAddition};
    EXPECT_EQ(firewall.journal.calls, expected);
    EXPECT_TRUE(firewall.allReleased());
}

TEST(Win32FirewallRule, RunsEveryStepItCanAndAnswersTheFirstFailure) {
    const struct {
        QString failing;
        HRESULT result;
        bool removes;
        bool adds;
    } cases[] = {
        // Rarely is there an older rule to remove.
        {QStringLiteral("applications.Remove"), S_OK, true, true},
        {QStringLiteral("entry.Name"), E_FAIL, true, true},
        {QStringLiteral("entry.Scope"), E_FAIL, true, true},
        {QStringLiteral("manager.LocalPolicy"), E_FAIL, false, false},
        {QStringLiteral("policy.CurrentProfile"), E_FAIL, false, false},
        {QStringLiteral("profile.AuthorizedApplications"), E_FAIL, false, false},
        {QStringLiteral("applications.Add"), E_FAIL, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        fakefw::Firewall firewall;
        firewall.journal.failing = c.failing;
        EXPECT_EQ(os::addFirewallRule(firewall.manager, firewall.entry, kRule, kImage), c.result);
        EXPECT_EQ(firewall.journal.calls.contains(kRemoval), c.removes);
        EXPECT_EQ(firewall.journal.calls.contains(kAddition), c.adds);
        // Whatever failed, the steps after it ran and nothing stays referenced.
        EXPECT_TRUE(firewall.journal.calls.contains(QStringLiteral("entry.Enabled -1")));
        EXPECT_EQ(firewall.journal.calls.count(kChain.first()), 2);
        EXPECT_TRUE(firewall.allReleased());
    }
}

TEST(Win32FirewallRule, WinesFirewallTakesTheRuleWithoutAFailure) {
    const QString self = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    EXPECT_EQ(os::addSystemFirewallRule(kRule, self), S_OK);
    // A second time replaces the first.
    EXPECT_EQ(os::addSystemFirewallRule(kRule, self), S_OK);
}
