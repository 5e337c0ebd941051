/*
 * Checks that a lock name has one holder at a time and, outside Windows, which folder the lock's
 * files go to. Names carry a random UUID, so parallel runs and a real launcher do not disturb the
 * tests. The fixture points the folder variables into a temporary directory of its own and
 * restores them afterwards; the folder cases then share that directory and run in order.
 */
#include "os/InstanceLock.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using Outcome = os::InstanceLock::Outcome;

TEST(InstanceLock, OneHolderPerNameUntilItLetsGo) {
    const QString name =
        QStringLiteral("_Vok_LOGIN_test_") + QUuid::createUuid().toString(QUuid::Id128);
    // Held by pointer so that the lock can be destroyed in the middle of the test.
    auto first = std::make_unique<os::InstanceLock>(name);
    ASSERT_EQ(first->acquire(), Outcome::Acquired) << first->errorString().toStdString();

    // A second object in the same process is refused too, so the test needs no other process.
    os::InstanceLock second(name);
    EXPECT_EQ(second.acquire(), Outcome::HeldElsewhere);
    os::InstanceLock other(name + QStringLiteral("-other"));
    EXPECT_EQ(other.acquire(), Outcome::Acquired);

    // Destroying the holder must free the name, even though the refused second object is still
    // alive.
    first.reset();
    os::InstanceLock third(name);
    EXPECT_EQ(third.acquire(), Outcome::Acquired) << third.errorString().toStdString();
}

} // namespace

#ifndef Q_OS_WIN
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders a lock may go to, each of its own for the test.
class InstanceLockPlace : public ::testing::Test {
protected:
    void SetUp() override {
        // For an unset variable qgetenv gives a null array, which TearDown tells apart from one
        // set to empty.
        for (const char* name : kVariables)
            m_saved.append(qgetenv(name));
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("state"))));
        qunsetenv("XDG_RUNTIME_DIR");
        // Only the temporary folder is made here; a lock that falls back to the state folder has
        // to create it.
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
    }
    void TearDown() override {
        for (qsizetype i = 0; i < m_saved.size(); ++i)
            if (m_saved[i].isNull())
                qunsetenv(kVariables[i]);
            else
                qputenv(kVariables[i], m_saved[i]);
    }
    // The trailing slash lets a case append the lock's name directly.
    QString folder(const QString& name) const { return m_dir.filePath(name) + QLatin1Char('/'); }
    static QString uniqueName() {
        return QStringLiteral("_Vok_LOGIN_test_") + QUuid::createUuid().toString(QUuid::Id128);
    }
    // Qt keeps permissions as hex digits, so 0x0700 here matches octal 0700. The mask drops Qt's
    // separate digit for the file's owner.
    static int mode(const QString& path) { return QFileInfo(path).permissions() & 0x0777; }

    // TearDown pairs these with m_saved by index, so the order must not change in between.
    static constexpr const char* kVariables[] = {"TMPDIR", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
    QTemporaryDir m_dir;
    QList<QByteArray> m_saved;
};

} // namespace

// Other users can neither create the lock first nor enter its folder.
TEST_F(InstanceLockPlace, LiesInAFolderOnlyThisUserCanEnter) {
    // For user id 1000 this is "tmp/game-launcher-1000".
    const QString own = QStringLiteral("tmp/game-launcher-%1").arg(::geteuid());
    struct Case {
        const char* name;
        std::function<bool()> arrange; // false: the case cannot be arranged here
        QString expected;
    };
    const Case cases[] = {
        {"the runtime folder",
         [&] {
             qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("run"))));
             return ::mkdir(QFile::encodeName(m_dir.filePath(QStringLiteral("run"))).constData(),
                            0700) == 0;
         },
         folder(QStringLiteral("run"))},
        {"a runtime folder others may enter",
         [&] {
             const QByteArray run = QFile::encodeName(m_dir.filePath(QStringLiteral("open")));
             qputenv("XDG_RUNTIME_DIR", run);
             // The umask would trim the mode given to mkdir, for instance 0777 to 0755 under 022,
             // so chmod sets it afterwards.
             return ::mkdir(run.constData(), 0700) == 0 && ::chmod(run.constData(), 0777) == 0;
         },
         folder(own)},
        {"no runtime folder", [] { return true; }, folder(own)},
        {"the temporary folder's name taken by another user",
         [&] {
             // Earlier cases left this folder behind, and mkdir fails on a name that exists.
             QDir(folder(own)).removeRecursively();
             const QByteArray taken = QFile::encodeName(m_dir.filePath(own));
             // The mode stays 0700, so the foreign owner is all that rules the folder out. Without
             // the privilege for chown the case is skipped.
             return ::mkdir(taken.constData(), 0700) == 0 &&
                    ::chown(taken.constData(), 65534, 65534) == 0;
         },
         folder(QStringLiteral("state/game-launcher/run"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before set, which is why the case without a runtime folder has
        // nothing to arrange.
        qunsetenv("XDG_RUNTIME_DIR");
        if (!c.arrange()) {
            std::cout << "[ SKIPPED ] " << c.name
                      << ": only root can hand a folder to another user\n";
            continue;
        }
        const QString name = uniqueName();
        os::InstanceLock lock(name);
        ASSERT_EQ(lock.acquire(), Outcome::Acquired) << lock.errorString().toStdString();
        EXPECT_EQ(lock.channelName(), c.expected + name);
        EXPECT_TRUE(QFileInfo::exists(c.expected + name + QStringLiteral(".lock")));
        EXPECT_EQ(mode(c.expected), 0x0700);
        os::InstanceLock second(name);
        EXPECT_EQ(second.acquire(), Outcome::HeldElsewhere);
    }
}

// What another user could leave under the lock's old fixed name in the
// shared temporary folder keeps nobody from starting.
TEST_F(InstanceLockPlace, WhatOthersLeaveInTheTemporaryFolderDoesNotBlockTheLock) {
    const QString name = uniqueName();
    const QString temp = folder(QStringLiteral("tmp"));
    // Directories stand where a lock file and a channel would go, and a directory cannot be opened
    // for writing as a file.
    ASSERT_TRUE(QDir().mkpath(temp + name + QStringLiteral(".lock")));
    ASSERT_TRUE(QDir().mkpath(temp + name));
    os::InstanceLock lock(name);
    EXPECT_EQ(lock.acquire(), Outcome::Acquired) << lock.errorString().toStdString();
}
#endif
