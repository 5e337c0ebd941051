#include "config/BuildSettings.h"
#include "localsettings/LocalSettings.h"
#include "localsettings/ServerListCache.h"
#include "net/HttpClient.h"
#include "os/FreeSpace.h"
#include "runlog/RunLog.h"
#include "support/FaultyHttpServer.h"
#include "support/Files.h"
#include "support/NginxServer.h"
#include "support/RunLogCapture.h"
#include "support/SmallFileSystem.h"
#include "support/Wait.h"
#include "support/ZipBuilder.h"
#include "update/PackageDownloader.h"
#include "update/UpdateTool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <gtest/gtest.h>

using testsupport::SmallFileSystem;

namespace {

const QString kTitle = QStringLiteral("登陆器");
const QByteArray kServedItem(20000, 'a');

// A file that is on the disk before it fills up.
struct OldFile {
    QString name;
    QByteArray content;
    bool rewritten; // the writer tries to replace it, so its failure must be reported
};

struct Writer {
    const char* name;
    QList<OldFile> files;
    std::function<void(const QString& folder)> rewrite;
};

class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::writeFileBytes(
            served.filePath(QStringLiteral("pkg/mod_fgvq_version.txt")), R"({"version": "3"})"));
        ASSERT_TRUE(testsupport::writeFileBytes(served.filePath(QStringLiteral("pkg/mod_fgvq.zip")),
                                                QByteArray(5000, 'n')));
        ASSERT_TRUE(
            testsupport::writeFileBytes(served.filePath(QStringLiteral("pkg/a.dll")), kServedItem));
        ASSERT_TRUE(testsupport::ZipBuilder()
                        .addFile("a.dll", {})
                        .addFile("b.dll", QByteArray(20000, 'b'))
                        .writeTo(served.filePath(QStringLiteral("pkg/ab.zip"))));
    }

    localsettings::LocalSettings settings(const QString& folder) const {
        return localsettings::LocalSettings(folder + QDir::separator(), kTitle, keys);
    }

    // One client run of the package downloader with the game folder given;
    // `status` receives its last status text.
    void downloadInto(const QString& folder, QString* status = nullptr) {
        startServer();
        update::PackageDownloader manager([&] {
            update::DownloadEnvironment env;
            env.gameFolder = folder + QDir::separator();
            env.gameType = QStringLiteral("vq");
            env.WinUrl = nginx->baseUrl() + QStringLiteral("/pkg/");
            env.paramFileKey = config::BuildSettings::compiledIn().ParamFileKey;
            env.diskReserve = diskReserve;
            return env;
        });
        bool ended = false;
        QObject::connect(&manager, &update::PackageDownloader::runEnded, &manager,
                         [&] { ended = true; });
        manager.OpenDown(false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return ended; }, 60000));
        if (status)
            *status = manager.shared().statusText();
    }

    // Installs the update item a.dll from `path` into the folder, as the
    // update run does: its failure reaches the run log, and the player reads
    // that the disk is full.
    void installItem(const QString& folder, const QString& path, bool zip) {
        startServer();
        catalogue::UpdateItem item(nullptr);
        item.Url = nginx->baseUrl() + path;
        item.FileName = QStringLiteral("a.dll");
        item.Zip = zip;
        // What the served a.dll is, so the old one is fetched anew.
        item.Code = QString::fromLatin1(
            QCryptographicHash::hash(zip ? QByteArray() : kServedItem, QCryptographicHash::Md5)
                .toHex());
        net::HttpClient http;
        auto created = update::UpdateTool::CreateTool(item, {http, {}, {}});
        ASSERT_TRUE(created.ok() && *created) << created.error().toStdString();
        update::UpdateTool& tool = **created;
        tool.setHomePath(folder + QDir::separator());
        QString printed;
        tool.OnPrint = [&](const catalogue::UpdateItem*, const QString& text) { printed = text; };
        const base::Status installed = tool.Download();
        EXPECT_FALSE(installed.ok());
        EXPECT_EQ(printed, QStringLiteral("更新失败：a.dll（磁盘空间不足）"));
        runlog::WriteLog(installed.error());
    }

    void startServer() {
        if (nginx)
            return;
        nginx = std::make_unique<testsupport::NginxServer>(served.path());
        const QString error = nginx->start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    const config::KeyRing keys{config::BuildSettings::compiledIn()};
    // What the package downloads leave free on the game folder's disk.
    qint64 diskReserve = update::kDiskReserveBytes;
    QTemporaryDir served;
    std::unique_ptr<testsupport::NginxServer> nginx;
};

} // namespace

TEST_F(FullDiskTest, AFailedRewriteKeepsTheOldFileAndLogsWhy) {
    const Writer writers[] = {
        {"settings",
         {{kTitle + QStringLiteral(".ini"),
           "[Client]\r\nAccount=player\r\nSID=102\r\nResolution=3\r\nFullScreen=1\r\n"
           "WaitVBlank=0\r\n",
           true}},
         [&](const QString& folder) {
             localsettings::LocalSettings s = settings(folder);
             s.SavedAccount = QStringLiteral("someone else");
             s.SelectedServerId = 0;
             s.SaveSettings();
         }},
        {"server list cache",
         {{kTitle + QStringLiteral(".txt"),
           localsettings::encodeServerListCache(QStringLiteral("the last good list"), keys), true}},
         [&](const QString& folder) {
             localsettings::LocalSettings s = settings(folder);
             s.CachedServerList = QStringLiteral("a newer list");
             s.SaveServerListCache();
         }},
        // The validator of the partial package (the server answers its stale
        // validator with the whole file) and the client's parameter file. The
        // kept version document waits for the packages it asked for.
        {"package downloader",
         {{QStringLiteral("mod_fgvq_version.txt"), R"({"version":"3"})", false},
          {QStringLiteral("mod_fgvq.zip"), QByteArray(1000, 'p'), false},
          {QStringLiteral("mod_fgvq.zip.validator"), R"("stale")", true},
          {QStringLiteral("env.json"), "4meJnPyl old parameters", true}},
         [&](const QString& folder) { downloadInto(folder); }},
        // An installed client whose kept version document is rewritten with
        // the server's copy of the same version.
        {"kept version document",
         {{QStringLiteral("Game.exe"), "installed", false},
          {QStringLiteral("mod_fgvq_version.txt"), R"({"version":"3"})", true}},
         [&](const QString& folder) { downloadInto(folder); }},
        {"update item",
         {{QStringLiteral("a.dll"), "old a", true}},
         [&](const QString& folder) { installItem(folder, QStringLiteral("/pkg/a.dll"), false); }},
        // The first member fits (it is empty); the item's files are replaced
        // all together or not at all.
        {"update item archive",
         {{QStringLiteral("a.dll"), "old a", false}, {QStringLiteral("b.dll"), "old b", true}},
         [&](const QString& folder) { installItem(folder, QStringLiteral("/pkg/ab.zip"), true); }},
    };

    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        SmallFileSystem disk;
        if (!disk.unavailable().isEmpty())
            GTEST_SKIP() << "no size-limited file system: " << disk.unavailable().toStdString();
        QStringList names = {QStringLiteral("filler")};
        for (const OldFile& file : writer.files) {
            ASSERT_TRUE(testsupport::writeFileBytes(disk.filePath(file.name), file.content));
            names.append(file.name);
        }
        disk.fill();

        testsupport::RunLogCapture log;
        writer.rewrite(disk.path());

        const QStringList lines = log.lines();
        for (const OldFile& file : writer.files) {
            EXPECT_EQ(testsupport::readFileBytes(disk.filePath(file.name)), file.content)
                << file.name.toStdString();
            if (!file.rewritten)
                continue;
            const bool reported = std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
                return l.contains(file.name) && l.contains(QStringLiteral("No space left"));
            });
            EXPECT_TRUE(reported) << file.name.toStdString() << " in\n"
                                  << lines.join(QLatin1Char('\n')).toStdString();
        }
        // Nothing is left beside the old files.
        names.sort();
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    }
}

// A package that does not fit is not installed: nothing is left of the member
// that did not fit, the file it would replace stays whole, the player reads
// that the disk is full, and once there is room the next run installs it.
TEST_F(FullDiskTest, APackageThatDoesNotFitIsNotInstalledUntilThereIsRoom) {
    // Some hundred bytes packed, 200 KiB unpacked.
    const QByteArray program(200 * 1024, 'g');
    const QByteArray packed =
        testsupport::ZipBuilder().add({"Game.exe", program, false, true}).build();
    const QByteArray smallPatch = testsupport::ZipBuilder().addFile("patch.txt", "p").build();
    // The packages fit on the small disk: what does not is their unpacking.
    diskReserve = 0;
    const struct {
        const char* name;
        QList<OldFile> present;
        QByteArray full;
        QByteArray patch;
        QString failure;
    } cases[] = {
        {"full package",
         {},
         packed,
         smallPatch,
         QStringLiteral("更新失败：mod_fgvq.zip（磁盘空间不足）")},
        {"patch",
         {{QStringLiteral("Game.exe"), "the installed program", false},
          {QStringLiteral("mod_fgvq_version.txt"), R"({"version":"2"})", false}},
         QByteArray(),
         packed,
         QStringLiteral("更新失败：mod_fgvq_patch.zip（磁盘空间不足）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFileSystem disk(1024);
        if (!disk.unavailable().isEmpty())
            GTEST_SKIP() << "no size-limited file system: " << disk.unavailable().toStdString();
        ASSERT_TRUE(testsupport::writeFileBytes(served.filePath(QStringLiteral("pkg/mod_fgvq.zip")),
                                                c.full));
        ASSERT_TRUE(testsupport::writeFileBytes(
            served.filePath(QStringLiteral("pkg/mod_fgvq_patch.zip")), c.patch));
        for (const OldFile& file : c.present)
            ASSERT_TRUE(testsupport::writeFileBytes(disk.filePath(file.name), file.content));
        // Room for the packages, not for the program.
        const qint64 room = 100 * 1024;
        const qint64 free = QStorageInfo(disk.path()).bytesFree();
        ASSERT_GT(free, room);
        ASSERT_TRUE(testsupport::writeFileBytes(disk.filePath(QStringLiteral("filler")),
                                                QByteArray(free - room, 'f')));

        QString status;
        const testsupport::RunLogCapture log;
        downloadInto(disk.path(), &status);

        EXPECT_EQ(status, c.failure) << log.lines().join(QLatin1Char('\n')).toStdString();
        const QString game = disk.filePath(QStringLiteral("Game.exe"));
        if (c.present.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(game));
        else
            EXPECT_EQ(testsupport::readFileBytes(game), "the installed program");
        EXPECT_FALSE(QFileInfo::exists(game + QStringLiteral(".unpacking")));
        const QStringList lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains(QStringLiteral("Game.exe")) &&
                   line.contains(QStringLiteral("No space left"));
        })) << lines.join(QLatin1Char('\n')).toStdString();

        ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        downloadInto(disk.path(), &status);
        EXPECT_EQ(status, QStringLiteral("更新完成..."));
        EXPECT_EQ(testsupport::readFileBytes(game), program);
    }
}

// A download whose size nobody signed stops before the disk's free space
// falls below the reserve, and the player reads that the disk is full. The
// reserve is lowered to fit the small disk, as a test's environment may.
TEST_F(FullDiskTest, AnEndlessDownloadOfUnknownSizeLeavesTheReserveFree) {
    constexpr qint64 kReserve = 24 * 1024;
    testsupport::FaultyHttpServer endless(QByteArray(1000, 'z'));
    endless.setFault(testsupport::FaultyHttpServer::Fault::Endless);
    const struct {
        const char* name;
        std::function<QString(const QString& disk)> download; // what the player read
    } downloads[] = {
        {"client package",
         [&](const QString& disk) {
             endless.serveOnly("/mod_fgvq.zip");
             update::PackageDownloader manager([&] {
                 update::DownloadEnvironment env;
                 env.gameFolder = disk + QDir::separator();
                 env.gameType = QStringLiteral("vq");
                 env.WinUrl = endless.url().section(QLatin1Char('/'), 0, 2) + QLatin1Char('/');
                 env.diskReserve = kReserve;
                 return env;
             });
             bool ended = false;
             QObject::connect(&manager, &update::PackageDownloader::runEnded, &manager,
                              [&] { ended = true; });
             manager.OpenDown(false);
             EXPECT_TRUE(testsupport::waitUntil([&] { return ended; }, 60000));
             return manager.shared().statusText();
         }},
        {"update item",
         [&](const QString& disk) {
             endless.serveOnly("/");
             // Update items land in the temporary folder first.
             const QByteArray oldTemp = qgetenv("TMPDIR");
             qputenv("TMPDIR", disk.toLocal8Bit());
             catalogue::UpdateItem item(nullptr);
             item.Url = endless.url();
             item.FileName = QStringLiteral("patch.dat");
             net::HttpClient http;
             update::UpdateServices services{http, {}, {}, kReserve};
             QString printed;
             {
                 auto tool = update::UpdateTool::CreateTool(item, services);
                 EXPECT_TRUE(tool && *tool);
                 if (tool && *tool) {
                     (*tool)->setHomePath(disk);
                     (*tool)->OnPrint = [&](const catalogue::UpdateItem*, const QString& text) {
                         printed = text;
                     };
                     EXPECT_FALSE((*tool)->Download().ok());
                 }
             }
             qputenv("TMPDIR", oldTemp);
             return printed;
         }},
    };
    for (const auto& download : downloads) {
        SCOPED_TRACE(download.name);
        SmallFileSystem disk;
        if (!disk.unavailable().isEmpty())
            GTEST_SKIP() << "no size-limited file system: " << disk.unavailable().toStdString();
        const QString read = download.download(disk.path());
        EXPECT_TRUE(read.contains(QStringLiteral("（磁盘空间不足）"))) << read.toStdString();
        const auto free = os::freeSpace(disk.path());
        ASSERT_TRUE(free);
        EXPECT_GE(*free, kReserve);
    }
}
