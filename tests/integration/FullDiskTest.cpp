#include "config/BuildSettings.h"
#include "localsettings/LocalSettings.h"
#include "localsettings/ServerListCache.h"
#include "net/HttpClient.h"
#include "os/FreeSpace.h"
#include "support/FaultyHttpServer.h"
#include "support/Files.h"
#include "support/NginxServer.h"
#include "support/RunLogCapture.h"
#include "support/SmallFileSystem.h"
#include "support/Wait.h"
#include "update/PackageDownloader.h"
#include "update/UpdateTool.h"

#include <QDir>
#include <gtest/gtest.h>

using testsupport::SmallFileSystem;

namespace {

const QString kTitle = QStringLiteral("登陆器");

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
    }

    localsettings::LocalSettings settings(const QString& folder) const {
        return localsettings::LocalSettings(folder + QDir::separator(), kTitle, keys);
    }

    // One client run of the package downloader with the game folder given.
    void downloadInto(const QString& folder) {
        if (!nginx) {
            nginx = std::make_unique<testsupport::NginxServer>(served.path());
            const QString error = nginx->start();
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        }
        update::PackageDownloader manager([&] {
            update::DownloadEnvironment env;
            env.gameFolder = folder + QDir::separator();
            env.gameType = QStringLiteral("vq");
            env.WinUrl = nginx->baseUrl() + QStringLiteral("/pkg/");
            env.paramFileKey = config::BuildSettings::compiledIn().ParamFileKey;
            return env;
        });
        bool ended = false;
        QObject::connect(&manager, &update::PackageDownloader::runEnded, &manager,
                         [&] { ended = true; });
        manager.OpenDown(false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return ended; }, 60000));
    }

    const config::KeyRing keys{config::BuildSettings::compiledIn()};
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
