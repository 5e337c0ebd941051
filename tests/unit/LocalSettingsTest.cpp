/*
 * Runs LocalSettings against real files in a temporary directory that each test gets anew. Usually
 * one object saves and another with the same title reads, which proves that a value went through
 * the file and not just through memory. Other tests write the file's bytes themselves, to fix what
 * is accepted from earlier formats and how single lines are treated. The resolution lists are
 * driven through small fakes of the form, and a server's configuration is applied on top of saved
 * settings to see which side wins.
 */
#include "localsettings/LocalSettings.h"

#include "catalogue/ServerConfiguration.h"
#include "catalogue/ServerListSettings.h"
#include "config/BuildSettings.h"
#include "os/AnsiCodec.h"
#include "os/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using localsettings::LocalSettings;

namespace {

class LocalSettingsTest : public ::testing::Test {
protected:
    // The folder is passed with its trailing separator, as the paths expected further down are the
    // folder and the file name simply joined.
    LocalSettings settings(const QString& title) {
        return LocalSettings(m_dir.path() + QDir::separator(), title, m_keys);
    }
    // Returns void because ASSERT_TRUE needs it; a failure ends only this helper, not the calling
    // test. The file is flushed and closed on return, so the bytes can be read at once.
    void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Opens without text mode, so CRLF arrives unchanged on every platform. A file that cannot be
    // opened reads as empty.
    QByteArray readBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // Shared by all settings objects of a test, so that one can decipher what another has saved.
    const config::KeyRing m_keys{config::BuildSettings::compiledIn()};
};

// Keeps items and index apart: setItems leaves current alone, so the code under test has to select
// an entry itself. With current at -1 or past the end, value() gives an empty text.
struct FakeCombobox : localsettings::IResolutionCombobox {
    void setItems(const QStringList& list) override { items = list; }
    void setCurrentIndex(int index) override { current = index; }
    int currentIndex() const override { return current; }
    QString currentText() const override { return items.value(current); }
    QStringList items;
    int current = -1;
};

// Reports 12 components whatever lists holds, so an empty lists stands for a form that has
// components but no resolution list. The pointers are borrowed from the test.
struct FakeForm : localsettings::IResolutionComboboxes {
    int componentCount() const override { return 12; }
    QList<localsettings::IResolutionCombobox*> resolutionComboboxes() const override {
        return lists;
    }
    QList<localsettings::IResolutionCombobox*> lists;
};

} // namespace

TEST_F(LocalSettingsTest, FirstRunKeepsTheDefaults) {
    LocalSettings s = settings(QStringLiteral("新登陆器"));
    // The directory is still empty; both reads must cope with a missing file and leave the initial
    // values alone.
    s.ReadSettings();
    s.ReadServerListCache();
    EXPECT_FALSE(s.FullScreen);
    EXPECT_TRUE(s.WaitVBlank);
    EXPECT_EQ(s.ResolutionIndex, 8);
    EXPECT_TRUE(s.SavedAccount.isEmpty());
    EXPECT_TRUE(s.CachedServerList.isEmpty());
}

// The stored values all differ from the first-run ones (resolution 3 against 8, full screen on,
// vertical sync off), so a key that was not found cannot pass for one that was read.
TEST_F(LocalSettingsTest, ReadsAFileWrittenByTheWindowsBuild) {
    LocalSettings s = settings(QStringLiteral("登陆器"));
    // Code page text, CRLF, names in another letter case.
    writeBytes(s.settingsFilePath(),
               os::toAnsi(QStringLiteral("[client]\r\naccount=玩家一\r\nsid=12\r\nRESOLUTION=3\r\n"
                                         "FullScreen=1\r\nWaitVBlank=0\r\n")));
    s.ReadSettings();
    EXPECT_EQ(s.SavedAccount, QStringLiteral("玩家一"));
    EXPECT_EQ(s.SelectedServerId, 12);
    EXPECT_EQ(s.ResolutionIndex, 3);
    EXPECT_TRUE(s.FullScreen);
    EXPECT_FALSE(s.WaitVBlank);
}

TEST_F(LocalSettingsTest, EarlierFormatIsReadAndKeptWhenSaving) {
    LocalSettings s = settings(QStringLiteral("老登陆器"));
    writeBytes(s.settingsFilePath(),
               os::toAnsi(QStringLiteral("[客户端]\r\n默认账号=old\r\n默认服务器=5\r\n分辨率=2\r\n"
                                         "窗口化=1\r\n垂直同步=0\r\n")));
    s.ReadSettings();
    EXPECT_EQ(s.SavedAccount, QStringLiteral("old"));
    EXPECT_EQ(s.SelectedServerId, 5);
    EXPECT_EQ(s.ResolutionIndex, 2);
    EXPECT_TRUE(s.FullScreen); // taken as stored, not inverted
    EXPECT_FALSE(s.WaitVBlank);

    s.SavedAccount = QStringLiteral("new");
    s.SaveSettings();
    // Reads the file directly, because LocalSettings would show only the values it settled on and
    // not that both sections are present.
    const os::ProfileFile file(s.settingsFilePath());
    EXPECT_EQ(file.readString(QStringLiteral("客户端"), QStringLiteral("默认账号")),
              QStringLiteral("old"));
    EXPECT_EQ(file.readString(QStringLiteral("Client"), QStringLiteral("Account")),
              QStringLiteral("new"));
    // Only the account was changed, yet the value taken from the earlier section is written to the
    // new one as well.
    EXPECT_EQ(file.readString(QStringLiteral("Client"), QStringLiteral("FullScreen")),
              QStringLiteral("1"));
    // The two sections now disagree about the account, so reading "new" shows that [Client] goes
    // before the earlier section.
    LocalSettings again = settings(QStringLiteral("老登陆器"));
    again.ReadSettings();
    EXPECT_EQ(again.SavedAccount, QStringLiteral("new"));
}

TEST_F(LocalSettingsTest, ARunThatChoseNoServerKeepsTheSavedOne) {
    LocalSettings first = settings(QStringLiteral("登陆器"));
    first.SelectedServerId = 102;
    first.SaveSettings();

    // Closed before the server list loaded: nothing chosen in this run.
    LocalSettings second = settings(QStringLiteral("登陆器"));
    second.ReadSettings();
    // An id of 0 stands for no choice, and saving must not write it over the stored 102.
    second.SelectedServerId = 0;
    second.SaveSettings();

    LocalSettings third = settings(QStringLiteral("登陆器"));
    third.ReadSettings();
    EXPECT_EQ(third.SelectedServerId, 102);
    third.SelectedServerId = 7; // a server chosen in this run replaces it
    third.SaveSettings();
    LocalSettings fourth = settings(QStringLiteral("登陆器"));
    fourth.ReadSettings();
    EXPECT_EQ(fourth.SelectedServerId, 7);
}

TEST_F(LocalSettingsTest, FilesOfTheTemporaryFolderMoveToTheirLastingPlaces) {
    const QString earlier = m_dir.filePath(QStringLiteral("tmp")) + QDir::separator();
    const QString config =
        m_dir.filePath(QStringLiteral("config/game-launcher")) + QDir::separator();
    const QString cache = m_dir.filePath(QStringLiteral("cache/game-launcher")) + QDir::separator();
    // Without a fourth argument the cache lies beside the settings, so both files start out in the
    // earlier folder.
    LocalSettings old(earlier, QStringLiteral("登陆器"), m_keys);
    // Only the earlier folder is made by hand; the config and cache folders do not exist yet when
    // the files are adopted.
    QDir().mkpath(earlier);
    old.SavedAccount = QStringLiteral("player");
    old.SaveSettings();
    old.CachedServerList = QStringLiteral("the list");
    old.SaveServerListCache();

    LocalSettings moved(config, QStringLiteral("登陆器"), m_keys, cache);
    // Has to come before the reads, which would otherwise find nothing in the new folders.
    moved.adoptEarlierFiles(earlier);
    moved.ReadSettings();
    moved.ReadServerListCache();
    EXPECT_EQ(moved.SavedAccount, QStringLiteral("player"));
    EXPECT_EQ(moved.CachedServerList, QStringLiteral("the list"));
    EXPECT_TRUE(moved.settingsFilePath().startsWith(config));
    EXPECT_TRUE(moved.cacheFilePath().startsWith(cache));
    // The files are moved, not copied: nothing may stay behind in the earlier folder.
    EXPECT_FALSE(QFile::exists(old.settingsFilePath()));
    EXPECT_FALSE(QFile::exists(old.cacheFilePath()));

    // Files already in place win over what an earlier version left.
    old.SavedAccount = QStringLiteral("stale");
    // Puts a file back in the earlier folder, so the second adoption has something it must refuse
    // to take.
    old.SaveSettings();
    moved.adoptEarlierFiles(earlier);
    LocalSettings again(config, QStringLiteral("登陆器"), m_keys, cache);
    again.ReadSettings();
    EXPECT_EQ(again.SavedAccount, QStringLiteral("player"));
}

TEST_F(LocalSettingsTest, TheDisplayThePlayerChoseWinsOverTheServersDefaults) {
    catalogue::ServerConfiguration server(config::BuildSettings::compiledIn().ModSubstitution);
    server.Do3D = true;
    server.DisplaySize = catalogue::GameScreenSize::Size1024x768;

    // Never chosen: the server's configuration gives the values.
    LocalSettings fresh = settings(QStringLiteral("登陆器"));
    // Saving alone must not count as choosing: DisplayChosen is still unset, so the server's 1024
    // applies.
    fresh.SaveSettings();
    catalogue::ApplyServerListSettings(server, fresh);
    EXPECT_TRUE(fresh.Do3D);
    EXPECT_EQ(fresh.ScreenWidth, 1024);

    // Chosen in the settings dialog and saved: kept across starts and loads.
    fresh.Do3D = false;
    // Each value differs from the server's (1600x900 against 1024x768, 3D off against on), so an
    // overwritten one would show.
    fresh.ScreenWidth = 1600;
    fresh.ScreenHeight = 900;
    fresh.DisplayChosen = true;
    fresh.SaveSettings();
    // A new object knows of the choice only through the file, so DisplayChosen has to be saved
    // along with the values.
    LocalSettings next = settings(QStringLiteral("登陆器"));
    next.ReadSettings();
    catalogue::ApplyServerListSettings(server, next);
    EXPECT_FALSE(next.Do3D);
    EXPECT_EQ(next.ScreenWidth, 1600);
    EXPECT_EQ(next.ScreenHeight, 900);
}

TEST_F(LocalSettingsTest, ProfileWritesReplaceInPlaceAndKeepOtherLines) {
    const QString path = m_dir.filePath(QStringLiteral("p.ini"));
    writeBytes(path, "; comment\r\n[A]\r\nx=1\r\ny = \"quoted\" \r\n[B]\r\nx=2\r\n"
                     "s='single'\r\nm='mixed\"\r\n");
    os::ProfileFile file(path);
    // Section and key match in any letter case, blanks around the value are dropped and one pair
    // of matching quotes is removed.
    EXPECT_EQ(file.readString(QStringLiteral("a"), QStringLiteral("Y")), QStringLiteral("quoted"));
    EXPECT_EQ(file.readString(QStringLiteral("B"), QStringLiteral("s")), QStringLiteral("single"));
    // The opening and closing quotes differ, so they are no pair and stay part of the value.
    EXPECT_EQ(file.readString(QStringLiteral("B"), QStringLiteral("m")),
              QStringLiteral("'mixed\""));
    EXPECT_EQ(file.readInteger(QStringLiteral("B"), QStringLiteral("x"), -1), 2);
    // The value is text and not a number, so the caller's default of -1 comes back.
    EXPECT_EQ(file.readInteger(QStringLiteral("A"), QStringLiteral("y"), -1), -1);
    // Replaces the line where it stands and takes the key as the caller spells it: "x=1" becomes
    // "X=9".
    ASSERT_TRUE(file.writeString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("9")));
    // A new key goes to the end of its section, before [B], and a new section to the end of the
    // file.
    ASSERT_TRUE(file.writeString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3")));
    ASSERT_TRUE(file.writeString(QStringLiteral("C"), QStringLiteral("k"), QStringLiteral("v")));
    // Compares exact bytes, so the comment, the blanks around "y" and the quotes must survive the
    // three writes.
    EXPECT_EQ(readBytes(path), "; comment\r\n[A]\r\nX=9\r\ny = \"quoted\" \r\nz=3\r\n[B]\r\nx=2\r\n"
                               "s='single'\r\nm='mixed\"\r\n[C]\r\nk=v\r\n");
}

TEST_F(LocalSettingsTest, ResolutionListFallsBackToTheDefaultIndex) {
    // The list has 10 entries, so 0 to 9 are valid: 12 and -1 miss on either side and fall back to
    // the default, while 4 is kept and selects 1366x768.
    for (const int stored : {12, -1, 4}) {
        LocalSettings s = settings(QStringLiteral("res%1").arg(stored));
        s.ResolutionIndex = stored;
        FakeCombobox combobox;
        FakeForm form;
        form.lists = {&combobox};
        s.FillResolutionList(form);
        ASSERT_EQ(combobox.items.size(), 10);
        const QString expected =
            stored == 4 ? QStringLiteral("1366x768") : QStringLiteral("1024x768");
        EXPECT_EQ(combobox.currentText(), expected) << stored;
        EXPECT_EQ(s.g_sResolution, expected);
    }
    // Without a resolution list the index stays and no resolution is chosen.
    LocalSettings none = settings(QStringLiteral("none"));
    none.ResolutionIndex = 12;
    // The index 12 is out of range, but without a list to check it against it must not be
    // corrected.
    none.FillResolutionList(FakeForm{});
    EXPECT_EQ(none.ResolutionIndex, 12);
    EXPECT_TRUE(none.g_sResolution.isEmpty());

    // Set up as if the player had picked the first entry; the change handler has to take over both
    // the index and its text.
    FakeCombobox chosen;
    chosen.items = LocalSettings::resolutionList();
    chosen.current = 0;
    none.ResolutionComboboxChange(chosen);
    EXPECT_EQ(none.ResolutionIndex, 0);
    EXPECT_EQ(none.g_sResolution, QStringLiteral("1920x1080"));
}

TEST_F(LocalSettingsTest, EachTitleHasItsOwnServerListCache) {
    LocalSettings first = settings(QStringLiteral("一"));
    LocalSettings second = settings(QStringLiteral("二"));
    first.CachedServerList = QStringLiteral(R"({"serverData":[1]})");
    first.SaveServerListCache();
    EXPECT_TRUE(readBytes(first.cacheFilePath()).endsWith("\r\n"));
    // Same folder, other title: a cache shared between titles would turn up here.
    second.ReadServerListCache();
    EXPECT_TRUE(second.CachedServerList.isEmpty());
    LocalSettings reread = settings(QStringLiteral("一"));
    reread.ReadServerListCache();
    EXPECT_EQ(reread.CachedServerList, first.CachedServerList);

    // A cache that deciphers to nothing leaves the list as it was.
    writeBytes(reread.cacheFilePath(), "QQ\r\n");
    reread.ReadServerListCache();
    EXPECT_EQ(reread.CachedServerList, first.CachedServerList);
}

// A title may hold what no file name can: its files take the name the run log
// takes, and still read back.
TEST_F(LocalSettingsTest, ATitleWithCharactersNoFileNameHoldsKeepsItsFiles) {
    // One title with a path separator, one with the characters Windows forbids in file names, and
    // one that names the parent folder.
    const QString titles[] = {QStringLiteral("热血/怀旧服"), QStringLiteral("A\\B:C*D?E\"F<G>H|I"),
                              QStringLiteral("..")};
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        LocalSettings saved = settings(title);
        saved.SavedAccount = QStringLiteral("玩家");
        saved.CachedServerList = QStringLiteral(R"({"serverData":[2]})");
        saved.SaveSettings();
        saved.SaveServerListCache();
        for (const QString& file : {saved.settingsFilePath(), saved.cacheFilePath()}) {
            // The file must lie directly in the folder: an unreplaced "/" would lead into a
            // subfolder and ".." could lead out of it.
            EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(m_dir.path()).absolutePath());
            EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        }
        // Built from the original title, so the replacement must give the same file name each
        // time.
        LocalSettings read = settings(title);
        read.ReadSettings();
        read.ReadServerListCache();
        EXPECT_EQ(read.SavedAccount, QStringLiteral("玩家"));
        EXPECT_EQ(read.CachedServerList, saved.CachedServerList);
    }
    // Fixes the name itself: the slash becomes an underscore and the other characters stay.
    EXPECT_EQ(settings(QStringLiteral("热血/怀旧服")).settingsFilePath(),
              m_dir.path() + QDir::separator() + QStringLiteral("热血_怀旧服.ini"));
}

#ifndef Q_OS_WIN
// The settings file holds the player's account: other users cannot read it,
// nor one an earlier version left readable.
TEST_F(LocalSettingsTest, TheSettingsFileIsThePlayersAlone) {
    LocalSettings s = settings(QStringLiteral("私有"));
    // This save creates the file, so the permissions have to be right even when the account has
    // not been saved yet.
    s.SaveUpdateSerial(3);
    // Qt's hex digits stand for user, group and other, so 0x0600 is reading and writing for the
    // player alone.
    EXPECT_EQ(QFileInfo(s.settingsFilePath()).permissions() & 0x0777, 0x0600);
    // Opens the existing file to everyone for reading; the next save has to narrow it again, not
    // just create new files correctly.
    ASSERT_TRUE(QFile::setPermissions(s.settingsFilePath(), QFile::ReadOwner | QFile::WriteOwner |
                                                                QFile::ReadGroup |
                                                                QFile::ReadOther));
    s.SavedAccount = QStringLiteral("玩家");
    s.SaveSettings();
    EXPECT_EQ(QFileInfo(s.settingsFilePath()).permissions() & 0x0777, 0x0600);
    // Saving the settings must keep the serial that was stored before.
    EXPECT_EQ(s.ReadUpdateSerial(), 3);
}
#endif
