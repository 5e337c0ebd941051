/*
 * Drives whole downloader runs against local HTTP servers, then checks the files left in a
 * temporary game folder, the requests that were logged and the texts shown to the user. SetUp puts
 * a full package, a patch and a version document under the served folder; a test points winUrl at
 * a server or a closed port and starts a run. The downloader gets its settings by calling
 * environment(), which reads the fixture's current members, so winUrl and signedDownloads must be
 * set before the run that should see them. The game folder and the recorded progress carry over
 * from one run to the next within a test.
 */
#include "update/PackageDownloader.h"

#include "config/BuildSettings.h"
#include "crypto/Sha256.h"
#include "launch/ParamFile.h"
#include "os/AnsiCodec.h"
#include "peers/FakeHttpServer.h"
#include "support/FaultyHttpServer.h"
#include "support/Files.h"
#include "support/NginxServer.h"
#include "support/Wait.h"
#include "support/ZipBuilder.h"
#include "update/ProgressListener.h"
#include "update/QueuedPackage.h"
#include "update/ResumableDownload.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace update;
using testsupport::NginxServer;
using testsupport::ZipBuilder;

namespace {

// Records what the downloader tells, as the status panel would show it.
class RecordingProgress : public update::ProgressListener {
public:
    // The server tree is held from the request of a run to its end.
    void watch(PackageDownloader& manager) {
        manager.setProgressListener(this);
        // The manager is the context object, so both connections go when it is destroyed. The
        // recorder itself must outlive the manager, since the lambdas write into it.
        QObject::connect(&manager, &PackageDownloader::runStarting, &manager,
                         [this] { treeStates.append(false); });
        QObject::connect(&manager, &PackageDownloader::runEnded, &manager,
                         [this] { treeStates.append(true); });
    }
    void Print(const QString& text, runlog::MessageKind kind) override { progressText(text, kind); }
    void progressText(const QString& text, std::optional<runlog::MessageKind> kind) override {
        label = text;
        // Repeats of the same text in a row are stored once: A, A, B, A is kept as A, B, A.
        if (labels.isEmpty() || labels.last() != text)
            labels.append(text);
        // A text without a kind changes the label but keeps the colour of the message before it.
        if (!kind)
            return;
        colour = *kind;
        // Collects a set of kinds rather than the last one, so a test can tell whether the colour
        // ever changed while download texts were shown.
        if (label.startsWith(QStringLiteral("正在下载")))
            downloadColours.insert(*kind);
    }
    void stepsChanged(qint64 done, qint64 count) override { all = {done, count}; }
    void fileProgressed(qint64 position, qint64 size) override { current = {position, size}; }
    void fileHint(const QString& text) override {
        if (!text.isEmpty())
            toolTip = text;
    }
    // A finished job fills both bars; a failed one leaves them.
    void finished(const base::Status& result) override {
        if (!result)
            return;
        // The total is raised to at least 1, so {3, 10} becomes {10, 10}, and a bar that never got
        // a report goes from {-1, -1} to {1, 1}. Position and total are therefore equal and
        // positive after a success.
        for (auto* bar : {&current, &all})
            *bar = {qMax<qint64>(1, bar->second), qMax<qint64>(1, bar->second)};
    }

    QString label;
    QStringList labels;
    // Starts as Error, so a test that expects Normal passes only if a message of that kind
    // arrived.
    runlog::MessageKind colour = runlog::MessageKind::Error;
    QSet<runlog::MessageKind> downloadColours;
    // Position and total of each bar; -1 means nothing has been reported yet.
    std::pair<qint64, qint64> current{-1, -1}, all{-1, -1};
    QString toolTip;
    // Gets false when a run starts and true when it ends, so one complete run leaves {false,
    // true}.
    QList<bool> treeStates;
};

// Each test gets its own served folder, game folder and recorder. The two packages share the
// member data/a.txt with different contents, so that file tells which of them was unpacked last.
class PackageDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::setAnsiCodePage(936);
        // The nginx location blocks and winUrl both name /pkg/, so the served files live in this
        // subfolder of the server root.
        QDir(served.path()).mkpath(QStringLiteral("pkg"));
        // A big incompressible member so the transfer takes a while at the rate limit.
        QByteArray noise(600 * 1024, Qt::Uninitialized);
        // The bytes depend only on the index, so each run builds the same member. At i = 32 the
        // product ends in 0xE0 and i >> 5 is 1, which gives 0xE1. The loop writes all 614400
        // bytes, which the uninitialised array needs.
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) ^ (i >> 5));
        ZipBuilder()
            .addFile("Game.exe", "game program")
            .addFile("data/a.txt", "full")
            .addFile("data/noise.bin", noise)
            .writeTo(servedFile(QStringLiteral("mod_fgvq.zip")));
        // The patch carries nothing but data/a.txt. After it is applied that file reads "patched"
        // instead of "full", while Game.exe and data/noise.bin can only have come from the full
        // package.
        ZipBuilder()
            .addFile("data/a.txt", "patched")
            .writeTo(servedFile(QStringLiteral("mod_fgvq_patch.zip")));
        ASSERT_TRUE(testsupport::writeFileBytes(servedFile(QStringLiteral("mod_fgvq_version.txt")),
                                                R"({"version": "3"})"));
    }

    QString servedFile(const QString& name) const {
        return served.filePath(QStringLiteral("pkg/") + name);
    }
    QString gameFile(const QString& name) const { return game.filePath(name); }

    void startNginx() {
        // At 4 MiB a second the 600 KiB member takes about 0.15 seconds, long enough for progress
        // to be reported without slowing the tests much.
        nginx = std::make_unique<NginxServer>(served.path(),
                                              QStringLiteral("location /pkg/ { limit_rate 4m; }"));
        const QString error = nginx->start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Set only once the server is up. A manager that already exists picks the new address up
        // at its next run through environment().
        winUrl = nginx->baseUrl() + QStringLiteral("/pkg/");
    }

    // Builds a fresh copy at each call, so a change to the fixture's members between two runs
    // reaches the second one even when the manager stays the same.
    DownloadEnvironment environment() const {
        DownloadEnvironment env;
        env.gameFolder = game.path() + QDir::separator();
        env.gameType = QStringLiteral("vq");
        env.WinUrl = winUrl;
        // Shows up in the logged package requests as "?v=7"; the version document is requested
        // without it.
        env.Ver = QStringLiteral("?v=7");
        env.sAppName = QStringLiteral("MyGame");
        // This value and the next come back as "channel" 12 and "gm" 34 in the env.json test.
        env.nGMChannel = 12;
        env.nGMNum = 34;
        env.paramFileKey = config::BuildSettings::compiledIn().ParamFileKey;
        env.signedDownloads = signedDownloads;
        return env;
    }

    // What a keyed launcher's signed updates say of the served packages.
    catalogue::SignedDownloads signedAsServed() const {
        // Digests and sizes are taken from the files as they are on disk at the call, so call this
        // after the last change to a served package. No client version is named here; the test
        // that needs one sets it on the result.
        catalogue::SignedDownloads downloads;
        for (const QString& name :
             {QStringLiteral("mod_fgvq.zip"), QStringLiteral("mod_fgvq_patch.zip")}) {
            const QByteArray bytes = testsupport::readFileBytes(servedFile(name));
            downloads.packages.insert(name, {crypto::sha256Hex(bytes), bytes.size()});
        }
        return downloads;
    }

    // Runs one client run (or a repair) to its end.
    void runOnce(bool repair = false) {
        // The manager lives for this one run, so calling runOnce twice acts like closing and
        // starting the launcher: the second run can know of the first only what lies in the game
        // folder. A retry still pending after a failure goes with the manager.
        PackageDownloader manager([this] { return environment(); });
        view.watch(manager);
        bool ended = false;
        // Connected before the run is started, so an end that comes at once is not missed.
        QObject::connect(&manager, &PackageDownloader::runEnded, &manager, [&] { ended = true; });
        repair ? manager.OpenRepair() : manager.OpenDown(false);
        // A failed run also ends, so reaching this point says nothing about success; callers check
        // the files and the label.
        ASSERT_TRUE(testsupport::waitUntil([&] { return ended; }, 60000));
        EXPECT_FALSE(manager.isRunning());
    }

    // The request target is the last field of a log line, so a line ending in "
    // /pkg/mod_fgvq.zip?v=7" yields that path with its query. Needs nginx to have been created,
    // and returns the requests of all runs since it started.
    QStringList requestedTargets() const {
        QStringList targets;
        for (const QString& line : nginx->accessLog())
            targets.append(line.section(QLatin1Char(' '), -1));
        return targets;
    }

    // Declared before nginx and therefore destroyed after it, so the server is gone before the
    // folder it serves is removed.
    QTemporaryDir served;
    QTemporaryDir game;
    std::unique_ptr<NginxServer> nginx;
    QString winUrl;
    // Shared by the runs of one test; a test that looks at the labels of a single run has to clear
    // them first.
    RecordingProgress view;
    std::optional<catalogue::SignedDownloads> signedDownloads; // set: a keyed launcher
};

} // namespace

TEST_F(PackageDownloaderTest, FillsAnEmptyGameFolderThenAppliesThePatch) {
    startNginx();
    runOnce();

    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("Game.exe"))), "game program");
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("data/a.txt"))), "patched");
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt"))),
              R"({"version": "3"})");
    // Fixes the order as well as the set: the version document comes first, then the full package,
    // and the patch last so that its files win.
    EXPECT_EQ(requestedTargets(), QStringList({QStringLiteral("/pkg/mod_fgvq_version.txt"),
                                               QStringLiteral("/pkg/mod_fgvq.zip?v=7"),
                                               QStringLiteral("/pkg/mod_fgvq_patch.zip?v=7")}));

    EXPECT_EQ(view.label, QStringLiteral("更新完成..."));
    EXPECT_EQ(view.colour, runlog::MessageKind::Normal);
    EXPECT_EQ(view.treeStates, QList<bool>({false, true}));
    // The label gives sizes in units of 1048576 bytes with two decimals, so 614400 bytes would
    // read 0.59. The expected total is computed from the served file because its compressed size
    // is not fixed here.
    const QString total = QString::number(
        double(QFileInfo(servedFile(QStringLiteral("mod_fgvq.zip"))).size()) / 1048576.0, 'f', 2);
    EXPECT_TRUE(std::any_of(view.labels.begin(), view.labels.end(), [&](const QString& l) {
        return l.startsWith(QStringLiteral("正在下载 mod_fgvq.zip (")) &&
               l.endsWith(QStringLiteral(" MB/") + total + QStringLiteral(" MB)"));
    })) << view.labels.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view.downloadColours, QSet<runlog::MessageKind>({runlog::MessageKind::Warning}));
    EXPECT_EQ(view.all.first, view.all.second);
    EXPECT_EQ(view.current.first, view.current.second);
}

// A kept copy that cannot be read is no kept copy; a remote document that
// cannot be read decides nothing and fails the run, which is tried again.
TEST_F(PackageDownloaderTest, QueuesThePatchByTheKeptVersion) {
    startNginx();
    // With Game.exe present the full package is not unpacked, so its content stays "installed" and
    // only the patch is in question.
    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("Game.exe")), "installed"));
    // A patch is due when the remote version is higher than the kept one or nothing usable is
    // kept: 2 against 3 patches, while 3 or 4 against 3 does not. The last three rows have a
    // remote document without a readable version.
    const struct {
        const char* kept; // nullptr: no kept copy
        const char* remote;
        bool patched;
    } cases[] = {
        {R"({"version": "3"})", R"({"version": "3"})", false},
        {R"({"version": "4"})", R"({"version": "3"})", false},
        {R"({"version": "2"})", R"({"version": "3"})", true},
        {nullptr, R"({"version": "3"})", true},
        {"", R"({"version": "3"})", true},
        {R"({"vers)", R"({"version": "3"})", true},
        {R"({"version": "2"})", "not json", false},
        {R"({"version": "2"})", "", false},
        {R"({"version": "2"})", R"({"release": "3"})", false},
    };
    for (const auto& c : cases) {
        // Only the patch can bring this file back, so its presence after the run shows whether the
        // patch was applied. Without the removal, one patched row would make the later ones look
        // patched.
        QFile::remove(gameFile(QStringLiteral("data/a.txt")));
        QFile::remove(gameFile(QStringLiteral("mod_fgvq_version.txt")));
        // A null entry leaves no file at all, while "" writes an empty one; both are covered, as
        // two different ways of having no kept version.
        if (c.kept) {
            ASSERT_TRUE(testsupport::writeFileBytes(
                gameFile(QStringLiteral("mod_fgvq_version.txt")), c.kept));
        }
        ASSERT_TRUE(testsupport::writeFileBytes(servedFile(QStringLiteral("mod_fgvq_version.txt")),
                                                c.remote));
        view.labels.clear();

        runOnce();

        const QString label =
            QStringLiteral("%1 -> %2")
                .arg(QString::fromLatin1(c.kept ? c.kept : "none"), QString::fromLatin1(c.remote));
        EXPECT_EQ(QFile::exists(gameFile(QStringLiteral("data/a.txt"))), c.patched)
            << label.toStdString();
        EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("Game.exe"))), "installed");
        // The kept copy is the remote document once it has been read.
        const bool read = QByteArray(c.remote).contains("\"version\"");
        // The kept copy follows the remote one even where no patch was due: kept 4 and remote 3
        // leaves 3. When the remote document could not be read, the old copy must survive byte for
        // byte.
        EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt"))),
                  read ? QByteArray(c.remote) : QByteArray(c.kept ? c.kept : ""))
            << label.toStdString();
        // The 15 seconds are the default first pause, as runOnce sets no pauses of its own.
        EXPECT_EQ(view.label, read ? QStringLiteral("更新完成...")
                                   : QStringLiteral("更新失败：mod_fgvq_version.txt，15 秒后重试"))
            << label.toStdString();
        EXPECT_EQ(view.colour, read ? runlog::MessageKind::Normal : runlog::MessageKind::Error)
            << label.toStdString();
    }
}

TEST_F(PackageDownloaderTest, AnUnpackCutShortIsDoneAgainAtTheNextStart) {
    startNginx();
    runOnce();
    // What a kill in the middle of unpacking the full package leaves: its
    // record, a member of the earlier install, the patch undone.
    ASSERT_TRUE(testsupport::writeFileBytes(
        update::QueuedPackage::unpackingRecordPath(gameFile(QStringLiteral("mod_fgvq.zip"))),
        "mod_fgvq.zip"));
    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("data/a.txt")), "full"));
    // Only the full package holds this member, so its return proves that the full package was
    // unpacked again and not just the patch.
    QFile::remove(gameFile(QStringLiteral("data/noise.bin")));

    runOnce();

    EXPECT_TRUE(QFile::exists(gameFile(QStringLiteral("data/noise.bin"))));
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("data/a.txt"))), "patched");
    EXPECT_FALSE(QFile::exists(
        update::QueuedPackage::unpackingRecordPath(gameFile(QStringLiteral("mod_fgvq.zip")))));
    // The complete package on disk is unpacked again, not fetched again.
    QStringList packageAnswers;
    // The space before the path and the query at the end keep the version document and the patch
    // out of the count. The first field of the line is the status code.
    for (const QString& line : nginx->accessLog())
        if (line.endsWith(QStringLiteral(" /pkg/mod_fgvq.zip?v=7")))
            packageAnswers.append(line.section(QLatin1Char(' '), 0, 0));
    // The first run gets the whole file with 200. The second asks for a range starting at the end
    // of the complete file, which HTTP answers with 416 and no package data.
    EXPECT_EQ(packageAnswers, QStringList({QStringLiteral("200"), QStringLiteral("416")}));
}

TEST_F(PackageDownloaderTest, APatchThatFailedIsFetchedAgainAtTheNextStart) {
    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("Game.exe")), "installed"));
    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt")),
                                            R"({"version": "2"})"));
    const QString patch = servedFile(QStringLiteral("mod_fgvq_patch.zip"));
    // Moved away before the run, so the server has no file to send for the patch while the version
    // document still announces version 3.
    ASSERT_TRUE(QFile::rename(patch, patch + QStringLiteral(".away")));
    startNginx();
    runOnce();
    EXPECT_FALSE(QFile::exists(gameFile(QStringLiteral("data/a.txt"))));
    // The kept version must stay at 2 when the patch fails. If it moved to 3 here, the next start
    // would see equal versions and never fetch the patch.
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt"))),
              R"({"version": "2"})");

    ASSERT_TRUE(QFile::rename(patch + QStringLiteral(".away"), patch));
    runOnce();
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("data/a.txt"))), "patched");
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt"))),
              R"({"version": "3"})");
}

TEST_F(PackageDownloaderTest, APackageLostToAnOutageIsFetchedWhenTheServiceReturns) {
    // Nothing listens on this port, so the requests fail at the connection instead of getting an
    // HTTP error.
    winUrl = QStringLiteral("http://127.0.0.1:%1/pkg/").arg(peers::closedPort());
    PackageDownloader manager([this] { return environment(); });
    view.watch(manager);
    // Short pauses keep the test quick. The first one, 300, is shown as 1 second in the label
    // below, not as 0.
    manager.setRetryPauses(300, 600);
    int runs = 0;
    QObject::connect(&manager, &PackageDownloader::runEnded, &manager, [&] { ++runs; });
    manager.OpenDown(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1; }, 30000));

    // The patch is not in the list: without a readable version document no patch is queued.
    EXPECT_EQ(view.label,
              QStringLiteral("更新失败：mod_fgvq_version.txt、mod_fgvq.zip，1 秒后重试"));
    EXPECT_EQ(view.colour, runlog::MessageKind::Error);
    // Passes for a bar with no total yet as well as for one stopped part way; only a full bar with
    // a positive total fails.
    EXPECT_FALSE(view.all.second > 0 && view.all.first == view.all.second)
        << "a failed run leaves the bars short";
    EXPECT_TRUE(manager.retryPending());

    startNginx(); // the service is back, at the address the next run asks for
    // Both conditions are needed. Game.exe appears before the patch is applied, so the file alone
    // would be too early, and isRunning() is also false during the pause before the retry.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QFile::exists(gameFile(QStringLiteral("Game.exe"))) && !manager.isRunning(); },
        30000));
    EXPECT_EQ(view.label, QStringLiteral("更新完成..."));
    EXPECT_EQ(view.colour, runlog::MessageKind::Normal);
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("data/a.txt"))), "patched");
    EXPECT_FALSE(manager.retryPending());
}

TEST_F(PackageDownloaderTest, AsksForNothingWithoutThePackageAddress) {
    winUrl.clear(); // the catalogue named none
    // The run still has to report its end, or runOnce would time out, though it leaves no file
    // behind and never claims completion.
    runOnce();
    EXPECT_EQ(QDir(game.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_FALSE(view.labels.contains(QStringLiteral("更新完成...")));
}

TEST_F(PackageDownloaderTest, WritesEnvJsonOnlyWhereTheClientHasOne) {
    startNginx();
    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("Game.exe")), "installed"));
    // The kept version equals the served one, so neither package is due and the runs are about
    // env.json alone.
    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt")),
                                            R"({"version": "3"})"));
    runOnce();
    EXPECT_FALSE(QFile::exists(gameFile(QStringLiteral("env.json"))));

    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("env.json")), "old"));
    runOnce();
    // Read back with the same key that environment() hands to the downloader; another key would
    // not match what was written.
    const auto text = launch::ReadParamFile(gameFile(QStringLiteral("env.json")),
                                            config::BuildSettings::compiledIn().ParamFileKey);
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    EXPECT_EQ(*text, QStringLiteral(R"({"channel":12,"gm":34,"oper_mode":1})"));
}

TEST_F(PackageDownloaderTest, ContinuesAPackageCutMidBodyAndLeftByAnEarlierRun) {
    const QByteArray package =
        testsupport::readFileBytes(servedFile(QStringLiteral("mod_fgvq.zip")));
    testsupport::FaultyHttpServer server(package);
    server.serveOnly("/mod_fgvq.zip");
    // The answer that starts at byte 0 breaks off after 200000 bytes, so the download has to go on
    // from there.
    server.cutAnswerFrom(0, 200000);
    winUrl = server.url().section(QLatin1Char('/'), 0, 2) + QLatin1Char('/');
    runOnce();

    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("mod_fgvq.zip"))), package);
    // Still "full", as this server offers only the full package and no patch could follow.
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("data/a.txt"))), "full");
    // The empty entry is the first request, which had no range. The second asks for the rest from
    // byte 200000, so the bytes already on disk are not transferred twice.
    EXPECT_EQ(server.distinctRanges(), QList<QByteArray>({"", "bytes=200000-"}));
}

// A repair ends with the client at the kept version: the full package, then the patch.
TEST_F(PackageDownloaderTest, RepairFetchesAndUnpacksTheFullPackageAgainThenThePatch) {
    startNginx();
    runOnce();
    // The kept version is already 3, so an ordinary run would see no reason to mend this file;
    // only the repair brings it back.
    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("data/a.txt")), "damaged"));
    // A repair must not continue from these few bytes as if they were a partial download, or the
    // finished file would differ from the served one.
    ASSERT_TRUE(
        testsupport::writeFileBytes(gameFile(QStringLiteral("mod_fgvq.zip")), "damaged too"));

    runOnce(true);

    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("data/a.txt"))), "patched");
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("mod_fgvq.zip"))),
              testsupport::readFileBytes(servedFile(QStringLiteral("mod_fgvq.zip"))));
    EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt"))),
              R"({"version": "3"})");
    // The first three requests belong to the run before the repair. The rest must be exactly one
    // more full round, even though the versions match.
    EXPECT_EQ(requestedTargets().mid(3),
              QStringList({QStringLiteral("/pkg/mod_fgvq_version.txt"),
                           QStringLiteral("/pkg/mod_fgvq.zip?v=7"),
                           QStringLiteral("/pkg/mod_fgvq_patch.zip?v=7")}));
    EXPECT_EQ(view.label, QStringLiteral("更新完成..."));
}

TEST_F(PackageDownloaderTest, StopsPromptlyAtExitAndKeepsThePartialPackage) {
    // At 50 KiB a second the package needs about 12 seconds, so the manager is destroyed well
    // before the transfer could finish.
    nginx = std::make_unique<NginxServer>(served.path(),
                                          QStringLiteral("location /pkg/ { limit_rate 50k; }"));
    ASSERT_TRUE(nginx->start().isEmpty());
    winUrl = nginx->baseUrl() + QStringLiteral("/pkg/");
    auto manager = std::make_unique<PackageDownloader>([this] { return environment(); });
    manager->OpenDown(false);
    // Waits for bytes on disk, not just for a started run, so there is a partial package to keep.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QFileInfo(gameFile(QStringLiteral("mod_fgvq.zip"))).size() > 60000; }, 20000));

    QElapsedTimer clock;
    clock.start();
    manager.reset();
    // About 10 seconds of transfer are still left here, so a destructor that waited for the
    // download would break this limit.
    EXPECT_LT(clock.elapsed(), 3000);
    const qint64 kept = QFileInfo(gameFile(QStringLiteral("mod_fgvq.zip"))).size();
    EXPECT_GT(kept, 60000);
    // The validator file has to stay beside the partial package, since a later start needs it to
    // tell whether the rest still belongs to the same file.
    EXPECT_TRUE(
        QFile::exists(ResumableDownload::validatorPath(gameFile(QStringLiteral("mod_fgvq.zip")))));
    EXPECT_FALSE(QFile::exists(gameFile(QStringLiteral("Game.exe"))));
}

// The first-aid button between a failed client run and its retry: the retry
// still comes and fetches the client.
TEST_F(PackageDownloaderTest, AFirstAidRunLeavesAPendingClientRetry) {
    winUrl = QStringLiteral("http://127.0.0.1:%1/pkg/").arg(peers::closedPort());
    PackageDownloader manager([this] { return environment(); });
    view.watch(manager);
    // The pause must be long enough for the first-aid run to end before the retry starts;
    // otherwise the second runEnded could come from the retry and the test would check the wrong
    // run.
    manager.setRetryPauses(1500, 3000);
    int runs = 0;
    QObject::connect(&manager, &PackageDownloader::runEnded, &manager, [&] { ++runs; });
    manager.OpenDown(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1; }, 30000));
    ASSERT_TRUE(manager.retryPending());

    manager.OpenDown(true); // this environment has no first-aid kit: the run ends at once
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 2; }, 30000));
    EXPECT_TRUE(manager.retryPending());
    // The label now belongs to the first-aid run and must not announce a retry, although the
    // client's retry is still pending.
    EXPECT_FALSE(view.label.contains(QStringLiteral("重试"))) << view.label.toStdString();

    startNginx();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QFile::exists(gameFile(QStringLiteral("Game.exe"))) && !manager.isRunning(); },
        30000));
    EXPECT_EQ(view.label, QStringLiteral("更新完成..."));
}

// A keyed launcher takes the version document the signed updates name and no
// other, and a package no larger than its signed size.
TEST_F(PackageDownloaderTest, AKeyedRunTakesOnlyTheSignedVersionDocumentAndSizes) {
    startNginx();
    const QByteArray document = R"({"version": "3"})";
    struct Case {
        const char* name;
        std::optional<catalogue::SignedClientVersion> clientVersion;
        qint64 patchSizeOffset; // from the served size
        bool patched;
        const char* label;
    };
    // 64 hex digits, the length of a SHA-256 digest, but not the digest of the served document.
    const QString otherDigest = QStringLiteral("ab").repeated(32);
    // The client version holds a digest first and a version second, and each row fills at most one
    // of them. The last row signs the patch as one byte smaller than served while its digest stays
    // right, so the size alone must make it fail.
    const Case cases[] = {
        {"no version document named", std::nullopt, 0, true, "更新完成..."},
        {"its digest", catalogue::SignedClientVersion{crypto::sha256Hex(document), {}}, 0, true,
         "更新完成..."},
        {"its version", catalogue::SignedClientVersion{{}, QStringLiteral("3")}, 0, true,
         "更新完成..."},
        {"another digest", catalogue::SignedClientVersion{otherDigest, {}}, 0, false,
         "更新失败：mod_fgvq_version.txt，15 秒后重试"},
        {"another version", catalogue::SignedClientVersion{{}, QStringLiteral("4")}, 0, false,
         "更新失败：mod_fgvq_version.txt，15 秒后重试"},
        {"a patch smaller than served", std::nullopt, -1, false,
         "更新失败：mod_fgvq_patch.zip，15 秒后重试"},
    };
    ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("Game.exe")), "installed"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(gameFile(QStringLiteral("data/a.txt")));
        // Set back to 2 for each case, because a case that succeeds leaves 3 and the next would
        // then find no patch due.
        ASSERT_TRUE(testsupport::writeFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt")),
                                                R"({"version": "2"})"));
        // Taken anew for each case, so a changed size or client version does not leak into the
        // next one.
        signedDownloads = signedAsServed();
        signedDownloads->clientVersion = c.clientVersion;
        signedDownloads->packages[QStringLiteral("mod_fgvq_patch.zip")].size += c.patchSizeOffset;

        runOnce();

        EXPECT_EQ(QFile::exists(gameFile(QStringLiteral("data/a.txt"))), c.patched);
        // In the last case the version document itself is accepted, yet 2 stays on disk because
        // the patch failed; the new document is kept only once the patch is in place.
        EXPECT_EQ(testsupport::readFileBytes(gameFile(QStringLiteral("mod_fgvq_version.txt"))),
                  c.patched ? document : QByteArray(R"({"version": "2"})"));
        EXPECT_EQ(view.label, QString::fromUtf8(c.label));
    }
}
