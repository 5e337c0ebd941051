/*
 * Checks how a launcher chooses its game folder and what it then puts there, using real files
 * below a temporary directory. Tests lay out files, build a GameFolder and resolve it first,
 * because the launcher copy, the restored main program and the shortcut all go by the resolved
 * folder. A further launcher run is imitated by a new GameFolder over the same record of
 * remembered folders. That record is an ini file here, which tests write before a run and read
 * back after it; the Windows-only test uses real registry keys instead.
 */
#include "launch/GameFolder.h"

#include "os/ProfileFile.h"
#include "support/PeImage.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using launch::GameFolder;

namespace {

// The record file does not exist at the start, so a test begins as a first run unless it writes
// the record itself.
class GameFolderTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    // Creates the missing parent folders and overwrites a file that is already there. A failing
    // ASSERT_TRUE leaves only this helper: the test counts as failed but runs on.
    void file(const QString& relative, const QByteArray& bytes = "x") {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so a match with non-empty bytes
    // also proves that the file exists.
    QByteArray read(const QString& relative) const {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // With these marks a launcher of type "vq" takes the folder for its own; one of type "vq25D"
    // does not.
    void makeCocosFolder(const QString& folder) {
        QDir().mkpath(path(folder + QStringLiteral("/mod_launcher")));
        QDir().mkpath(path(folder + QStringLiteral("/mod_fgvq")));
        file(folder + QStringLiteral("/libcocos2d.dll"));
    }
    // The channel number ends up in names: channel 3 gives the folder GameClient3 and the record
    // value Path3. The title gives the name of the launcher copy, 游戏.exe, and of the shortcut.
    GameFolder folder(const QString& launcher, const QString& gameType = QStringLiteral("vq"),
                      int channel = 3) {
        return GameFolder({path(launcher), channel, QStringLiteral("游戏"), gameType,
                           path(QStringLiteral("Desktop"))},
                          m_registry);
    }
    // Reads the ini file directly instead of asking m_registry, so a test sees what was really
    // stored.
    QString registryValue(const QString& name) const {
        return os::ProfileFile(m_registryPath).readString(GameFolder::kRegistryKey, name);
    }

    // The order of these three matters: the initializer of m_registryPath uses m_dir, and that of
    // m_registry uses m_registryPath.
    QTemporaryDir m_dir;
    QString m_registryPath = m_dir.filePath(QStringLiteral("config/registry.ini"));
    os::RegistryRecord m_registry{m_registryPath};
};

} // namespace

TEST_F(GameFolderTest, ALauncherInsideTheClientFolderUsesIt) {
    makeCocosFolder(QStringLiteral("game"));
    file(QStringLiteral("game/launcher.exe"));
    GameFolder cocos = folder(QStringLiteral("game/launcher.exe"));
    cocos.ResolveGameFolder();
    EXPECT_TRUE(cocos.runsInsideGameFolder());
    EXPECT_EQ(cocos.g_sTarnPath(), QDir::toNativeSeparators(path(QStringLiteral("game/"))));
    // The launcher already runs from the game folder, so no second copy under the title's name may
    // appear there, and the folder is not recorded either.
    cocos.CopyLauncherIntoGameFolder();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("game/游戏.exe"))));
    EXPECT_FALSE(QFile::exists(m_registryPath));

    // The Unity client's marks are missing, so the same folder is not its game folder.
    GameFolder unity = folder(QStringLiteral("game/launcher.exe"), QStringLiteral("vq25D"));
    // For this type the launcher falls back to the default, a GameClient3 folder below the one it
    // runs from, even though that one holds another client.
    unity.ResolveGameFolder();
    EXPECT_FALSE(unity.runsInsideGameFolder());
    EXPECT_EQ(unity.g_sTarnPath(),
              QDir::toNativeSeparators(path(QStringLiteral("game/GameClient3/"))));
}

TEST_F(GameFolderTest, FirstRunCreatesAndRemembersTheChannelFolder) {
    file(QStringLiteral("dl/launcher.exe"));
    GameFolder first = folder(QStringLiteral("dl/launcher.exe"));
    first.ResolveGameFolder();
    const QString expected = QDir::toNativeSeparators(path(QStringLiteral("dl/GameClient3/")));
    EXPECT_EQ(first.g_sTarnPath(), expected);
    // Resolving does more than compute a path: it also creates the default folder.
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(registryValue(QStringLiteral("Path3")), expected);

    // A remembered folder that still exists is used.
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    // The blanks around the value must be trimmed before the folder is looked up, or it would seem
    // not to exist and the default would win.
    m_registry.write(GameFolder::kRegistryKey, QStringLiteral("Path3"),
                     QStringLiteral("  ") + path(QStringLiteral("elsewhere/")) +
                         QStringLiteral(" "));
    GameFolder again = folder(QStringLiteral("dl/launcher.exe"));
    again.ResolveGameFolder();
    EXPECT_EQ(again.g_sTarnPath(), QDir::toNativeSeparators(path(QStringLiteral("elsewhere/"))));

    // One that was deleted is replaced by the default folder.
    QDir(path(QStringLiteral("elsewhere"))).removeRecursively();
    // The record still names the deleted folder at this point. Resolving must both fall back and
    // overwrite the record, which the last check of this test reads.
    GameFolder deleted = folder(QStringLiteral("dl/launcher.exe"));
    deleted.ResolveGameFolder();
    EXPECT_EQ(deleted.g_sTarnPath(), expected);
    EXPECT_EQ(registryValue(QStringLiteral("Path3")), expected);
}

// A folder an installer or the player remembered without its separator: the
// launcher copy and the client go inside it, not beside it.
TEST_F(GameFolderTest, ARememberedFolderWithoutItsSeparatorIsNormalised) {
    file(QStringLiteral("dl/launcher.exe"), "launcher");
    QDir().mkpath(path(QStringLiteral("Games/Client")));
    // The second spelling differs from the first only where the native separator is a backslash;
    // the third already ends in its separator and must not get another.
    const QString written[] = {path(QStringLiteral("Games/Client")),
                               QDir::toNativeSeparators(path(QStringLiteral("Games/Client"))),
                               path(QStringLiteral("Games/Client/"))};
    for (const QString& remembered : written) {
        SCOPED_TRACE(remembered.toStdString());
        m_registry.write(GameFolder::kRegistryKey, QStringLiteral("Path3"), remembered);
        GameFolder game = folder(QStringLiteral("dl/launcher.exe"));
        game.ResolveGameFolder();
        EXPECT_EQ(game.g_sTarnPath(),
                  QDir::toNativeSeparators(path(QStringLiteral("Games/Client/"))));
        game.CopyLauncherIntoGameFolder();
        EXPECT_EQ(read(QStringLiteral("Games/Client/游戏.exe")), "launcher");
        // This is the name that results when the file name is appended to "Games/Client" with no
        // separator between them.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("Games/Client游戏.exe"))));
    }
}

#ifdef Q_OS_WIN
// The record once lay machine-wide, where 32-bit launchers wrote it; it now
// lies with the user. A player whose folder only the old place remembers
// keeps it, and the new place learns it.
TEST_F(GameFolderTest, TheMachineWideRecordIsReadWhenTheUsersHasNothing) {
    // The random id keeps runs apart, so a key left by one run cannot decide the result of
    // another.
    const QString tests =
        QStringLiteral("Software\\LauncherTests\\") + QUuid::createUuid().toString(QUuid::Id128);
    const QString userStore = QStringLiteral("HKEY_CURRENT_USER\\") + tests;
    const QString machineStore = QStringLiteral("HKEY_LOCAL_MACHINE\\") + tests;
    const QString key = QStringLiteral("\\SOFTWARE\\ZEDodezo\\ExePath");
    QDir().mkpath(path(QStringLiteral("Old Client")));
    {
        // The 32-bit format picks the registry view that 32-bit programs see, which 64-bit Windows
        // keeps apart for this branch. Writing there can be refused for lack of rights, so the
        // value is synced and the status checked before anything relies on it.
        QSettings machine(machineStore + key, QSettings::Registry32Format);
        machine.setValue(QStringLiteral("Path3"), path(QStringLiteral("Old Client")));
        machine.sync();
        ASSERT_EQ(machine.status(), QSettings::NoError);
    }
    file(QStringLiteral("dl/launcher.exe"));
    os::RegistryRecord registry(userStore);
    GameFolder game({path(QStringLiteral("dl/launcher.exe")), 3, QStringLiteral("游戏"),
                     QStringLiteral("vq"), path(QStringLiteral("Desktop"))},
                    registry);
    game.ResolveGameFolder();
    const QString expected = QDir::toNativeSeparators(path(QStringLiteral("Old Client/")));
    EXPECT_EQ(game.g_sTarnPath(), expected);
    // The old value was written without a trailing separator; the expected one has it, because the
    // resolved folder is what gets stored.
    EXPECT_EQ(registry.read(key, QStringLiteral("Path3")), expected);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dl/GameClient3"))));

    // The user's own record wins once it has a value.
    QDir().mkpath(path(QStringLiteral("New Client")));
    // The machine-wide value is still there and its folder still exists, so only the order of
    // reading can make the new one win.
    registry.write(key, QStringLiteral("Path3"), path(QStringLiteral("New Client")));
    GameFolder later({path(QStringLiteral("dl/launcher.exe")), 3, QStringLiteral("游戏"),
                      QStringLiteral("vq"), path(QStringLiteral("Desktop"))},
                     registry);
    later.ResolveGameFolder();
    EXPECT_EQ(later.g_sTarnPath(), QDir::toNativeSeparators(path(QStringLiteral("New Client/"))));

    // Section 2 of "Software\LauncherTests\<id>", counted from 0, is the id, so only the keys of
    // this run are removed from both branches.
    QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\LauncherTests"), QSettings::NativeFormat)
        .remove(tests.section(QLatin1Char('\\'), 2));
    QSettings(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\LauncherTests"),
              QSettings::Registry32Format)
        .remove(tests.section(QLatin1Char('\\'), 2));
}
#endif

TEST_F(GameFolderTest, TheLauncherCopyIsReplacedWhenOlderForeignOrAnotherBuild) {
    const QByteArray running =
        testsupport::peWithVersion(QStringLiteral("游戏登陆器"), QStringLiteral("1.0.0.10"));
    file(QStringLiteral("dl/launcher.exe"), running);
    const struct {
        const char* name;
        QByteArray copy;
        bool replaced;
    } cases[] = {
        {"no copy yet", QByteArray(), true},
        {"older by number",
         testsupport::peWithVersion(QStringLiteral("游戏登陆器"), QStringLiteral("1.0.0.9")), true},
        // A self-update keeps the version number: other bytes are another build.
        {"same version, other build",
         testsupport::peWithVersion(QStringLiteral("游戏登陆器"), QStringLiteral("1.0.0.10")) +
             "other build",
         true},
        {"newer",
         testsupport::peWithVersion(QStringLiteral("游戏登陆器"), QStringLiteral("1.0.0.11")),
         false},
        {"other part count, same description",
         testsupport::peWithVersion(QStringLiteral("游戏登陆器"), QStringLiteral("1.0.0")), false},
        {"other part count, foreign",
         testsupport::peWithVersion(QStringLiteral("记事本"), QStringLiteral("1.0.0")), true},
        {"no version resource", QByteArray("plain"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game = folder(QStringLiteral("dl/launcher.exe"));
        game.ResolveGameFolder();
        const QString copy = QStringLiteral("dl/GameClient3/游戏.exe");
        // The round before left a copy behind, which would otherwise serve as the starting state
        // where the case wants none.
        QFile::remove(path(copy));
        if (!c.copy.isEmpty())
            file(copy, c.copy);
        game.CopyLauncherIntoGameFolder();
        // No case starts with the bytes of the running launcher, so equality afterwards can only
        // come from a replacement.
        EXPECT_EQ(read(copy) == running, c.replaced);
    }
}

TEST_F(GameFolderTest, TheLauncherNeverCopiesItselfOverItself) {
    // A foreign description asks for the copy to be replaced, and the remembered
    // game folder holds the running launcher itself, once by its own path and
    // once through a linked folder.
    const QByteArray running =
        testsupport::peWithVersion(QStringLiteral("旧登陆器"), QStringLiteral("1.0.0.10"));
    // The running launcher bears the very name its copy would get, so in its own folder source and
    // target are one file.
    file(QStringLiteral("dl/游戏.exe"), running);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("dl")), path(QStringLiteral("linked"))));
    for (const char* remembered : {"dl/", "linked/"}) {
        SCOPED_TRACE(remembered);
        m_registry.write(GameFolder::kRegistryKey, QStringLiteral("Path3"),
                         path(QString::fromLatin1(remembered)));
        GameFolder game = folder(QStringLiteral("dl/游戏.exe"));
        game.ResolveGameFolder();
        // Had the default folder been chosen instead, the copy would go elsewhere and the check
        // below would prove nothing.
        ASSERT_EQ(game.g_sTarnPath(), path(QString::fromLatin1(remembered)));
        game.CopyLauncherIntoGameFolder();
        EXPECT_EQ(read(QStringLiteral("dl/游戏.exe")), running);
    }
}

TEST_F(GameFolderTest, AFailedCopyKeepsTheOldFile) {
    // The running launcher cannot be read, so its copy cannot be made.
    GameFolder game = folder(QStringLiteral("dl/gone.exe"));
    QDir().mkpath(path(QStringLiteral("dl")));
    game.ResolveGameFolder();
    // These bytes carry no version resource, so the copy counts as one to be replaced and the
    // attempt is really made.
    file(QStringLiteral("dl/GameClient3/游戏.exe"), "foreign");
    game.CopyLauncherIntoGameFolder();
    EXPECT_EQ(read(QStringLiteral("dl/GameClient3/游戏.exe")), "foreign");
    EXPECT_EQ(QDir(path(QStringLiteral("dl/GameClient3"))).entryList(QDir::Files),
              QStringList{QStringLiteral("游戏.exe")}); // no temporary file left behind
}

TEST_F(GameFolderTest, TheMainProgramIsRestoredFromTheGameModule) {
    file(QStringLiteral("dl/launcher.exe"));
    GameFolder game = folder(QStringLiteral("dl/launcher.exe"));
    game.ResolveGameFolder();
    const QByteArray module =
        testsupport::peWithVersion(QStringLiteral("game Module"), QStringLiteral("3.0"));
    file(QStringLiteral("dl/GameClient3/Game.exe"),
         testsupport::peWithVersion(QStringLiteral("patched"), QStringLiteral("1")));
    // A second candidate with the wrong description: the backup must be found by its description,
    // "game Module", and not just as some other program in the folder.
    file(QStringLiteral("dl/GameClient3/Other.exe"),
         testsupport::peWithVersion(QStringLiteral("tool"), QStringLiteral("1")));
    file(QStringLiteral("dl/GameClient3/Backup_Game.EXE.exe"), module);
    game.RestoreGameMainProgram();
    EXPECT_EQ(read(QStringLiteral("dl/GameClient3/Game.exe")), module);

    // A main program that already is the game module is left alone.
    file(QStringLiteral("dl/GameClient3/Backup_Game.EXE.exe"),
         testsupport::peWithVersion(QStringLiteral("game Module"), QStringLiteral("4.0")));
    // The backup now has the higher version, 4.0 against 3.0, and still must not be taken: the
    // description of Game.exe decides, not the version.
    game.RestoreGameMainProgram();
    EXPECT_EQ(read(QStringLiteral("dl/GameClient3/Game.exe")), module);
}

TEST_F(GameFolderTest, ShortcutOnlyWhenTheConfigurationAsks) {
    file(QStringLiteral("dl/launcher.exe"));
    GameFolder game = folder(QStringLiteral("dl/launcher.exe"));
    game.ResolveGameFolder();
    game.CreateGameShortcut(false, path(QStringLiteral("dl/")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Desktop/游戏.desktop"))));
    game.CreateGameShortcut(true, path(QStringLiteral("dl/")));
    const QByteArray entry = read(QStringLiteral("Desktop/游戏.desktop"));
    EXPECT_TRUE(entry.contains("Name=游戏"));
    // The closing quote is part of the match: the program path must be quoted in the entry, or a
    // blank in it would split the command.
    EXPECT_TRUE(entry.contains(QStringLiteral("GameClient3/游戏.exe\"").toUtf8()))
        << entry.constData();

    // An existing link of that title stays as it is.
    file(QStringLiteral("Desktop/游戏.desktop"), "[Desktop Entry]\nName=mine\n");
    // The title alone decides: the existing entry has no program at all and is still not
    // rewritten.
    game.CreateGameShortcut(true, path(QStringLiteral("dl/")));
    EXPECT_EQ(read(QStringLiteral("Desktop/游戏.desktop")), "[Desktop Entry]\nName=mine\n");
}
