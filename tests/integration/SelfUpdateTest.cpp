/*
 * Drives a launcher's self-update from the configuration to the swapped file on disk. update()
 * downloads and verifies the new launcher while a sleeping process stands in for the running one;
 * swapFinishes() then ends that process and waits until the replacement has happened and the new
 * launcher has started. The new launcher is a shell script that creates a marker file, which is
 * how its start is seen. The failure table reruns SetUp() and TearDown() between its cases, so
 * state that SetUp() does not reset carries over.
 */
#include "update/SelfUpdate.h"

#include "crypto/Sha256.h"
#include "net/HttpClient.h"
#include "peers/FakeHttpServer.h"
#include "support/Files.h"
#include "support/RecordingPrinter.h"
#include "support/RunLogCapture.h"
#include "support/Wait.h"
#include "support/ZipBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using peers::FakeHttpServer;
using testsupport::readFileBytes;
using testsupport::RecordingPrinter;
using testsupport::waitUntil;
using testsupport::writeFileBytes;

namespace {

// The self-update's listener: its status lines as the panel would print them.
struct RecordingProgress : update::ProgressListener {
    // Keeps the kind beside the text, so a test can tell an error line from a plain one.
    void Print(const QString& text, runlog::MessageKind type) override {
        printed.Print(text, type);
    }
    RecordingPrinter printed;
};

// Both letter cases are on offer because the configured digest may come in either: SetUp() uses
// lower case, some table cases use upper.
QString md5Of(const QByteArray& bytes, bool upper = true) {
    const QString hex =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    return upper ? hex.toUpper() : hex;
}

// A launcher folder with the running launcher in it, a temporary folder of
// the test's own, a package server, and a process standing in for the
// running launcher (the swap waits for it to end).
class SelfUpdateTest : public ::testing::Test {
public: // the cases of a table reach the fixture from outside
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // Quotes and ampersands are ordinary in players' folder names.
        home = root.filePath(QStringLiteral("O'Brien's R&D game")) + QLatin1Char('/');
        // A folder of its own, so that anything an update leaves behind can be seen and counted.
        temp = root.filePath(QStringLiteral("tmp")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(temp));
        // Temporary files made through the system's default folder now land in temp as well.
        // TearDown() puts the old value back.
        savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(QDir(temp).absolutePath()));
        // Lies in root and not in home: the script below puts this path in single quotes, which
        // the apostrophe in home's name would end early.
        marker = root.filePath(QStringLiteral("new launcher started"));
        newLauncher = "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n";
        ASSERT_TRUE(writeFileBytes(home + QStringLiteral("launcher"), "the running launcher"));
        ASSERT_TRUE(writeFileBytes(home + QStringLiteral("lib/keep.so"), "old library"));

        // newLauncher and archive are read when a request arrives, so a test may set the archive
        // after SetUp() has run.
        server.setHandler([this](const peers::ReceivedRequest& request) {
            const QString path = request.url().path();
            if (path == QLatin1String("/launcher"))
                return FakeHttpServer::Reply(200, newLauncher, "application/octet-stream");
            if (path == QLatin1String("/launcher.zip"))
                return FakeHttpServer::Reply(200, archive, "application/zip");
            return FakeHttpServer::Reply(404, "no such file", "text/plain");
        });
        ASSERT_TRUE(server.listening());
        // Without a kill it would end by itself after 30 seconds, so an aborted test leaves no
        // process behind for long.
        running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(running.waitForStarted());

        // These four fields are renewed on each SetUp(); LoginVerZip, LoginVerSHA256 and the
        // update trust are not. -1 stands for no configured size.
        info.LoginVerURL = server.baseUrl() + QStringLiteral("/launcher");
        info.LoginVerFile = QStringLiteral("new launcher");
        info.LoginVerMD5 = md5Of(newLauncher, false);
        info.LoginVerSize = -1;
    }
    void TearDown() override {
        running.kill();
        running.waitForFinished();
        qputenv("TMPDIR", savedTemp);
    }

    // The updater is gone when this returns, so the swap has to go on without it until the process
    // with the given id ends. The log path lies outside temp, because temp must be empty
    // afterwards.
    bool update() {
        update::SelfUpdate selfUpdate(printer,
                                      {home + QStringLiteral("launcher"),
                                       temp,
                                       root.filePath(QStringLiteral("logs/self-update.log")),
                                       running.processId(),
                                       {http, {}, {}}});
        return selfUpdate.UpdateMySelf(info);
    }
    // Lets the launcher stand-in end and waits for the swap to start the new one.
    bool swapFinishes() {
        running.kill();
        // Reaps the child. Until then its process id would still exist, and whoever waits for it
        // would see it as running.
        running.waitForFinished();
        // First the sign that the new launcher started, up to 15 seconds, then up to 5 more for
        // the temporary files to go away.
        return waitUntil([&] { return QFileInfo::exists(marker); }, 15000) &&
               waitUntil([&] { return QDir(temp).isEmpty(); }, 5000);
    }
    // Hidden entries are listed too, so a leftover dot file fails a test as well.
    QStringList tempLeftovers() const {
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir root;
    QString home, temp, marker;
    QByteArray savedTemp, newLauncher, archive;
    FakeHttpServer server;
    net::HttpClient http;
    QProcess running;
    catalogue::ServerConfiguration info;
    RecordingProgress printer;
};

// The player's lines in the order they can appear. None holds a full-width colon, so all four pass
// the filter in the table test.
const QString kChecking = QStringLiteral("检查登陆器版本...");
const QString kDownloading = QStringLiteral("开始下载登陆器...");
const QString kDone = QStringLiteral("登陆器更新完成，请重新打开登陆器");
const QString kFailed = QStringLiteral("登陆器更新失败");

} // namespace

TEST_F(SelfUpdateTest, ADownloadWithTheConfiguredDigestReplacesTheLauncher) {
    // Mode 0755. Qt reports the current user's rights beside the owner's, so both sets must be
    // named for the comparison below to hold.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(home + QStringLiteral("launcher"), mode));
    ASSERT_TRUE(update());
    EXPECT_EQ(printer.printed.texts(), (QStringList{kChecking, kDownloading, kDone}));
    EXPECT_EQ(readFileBytes(home + QStringLiteral("launcher")), "the running launcher")
        << "nothing is replaced while the launcher runs";

    ASSERT_TRUE(swapFinishes()) << tempLeftovers().join(QLatin1Char(' ')).toStdString();
    // The configured name differs from the old one, so the old name must vanish and not remain as
    // a second launcher.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("launcher")));
    EXPECT_EQ(readFileBytes(home + QStringLiteral("new launcher")), newLauncher);
    // The player's launcher keeps the mode its file had.
    EXPECT_EQ(QFile::permissions(home + QStringLiteral("new launcher")), mode);
    // Kept until the new launcher has finished a start-up check, which this
    // stand-in never does.
    EXPECT_EQ(readFileBytes(home + QStringLiteral("new launcher.previous")),
              "the running launcher");
    // A download of the single file leaves the companions alone, in contrast to an archive.
    EXPECT_EQ(readFileBytes(home + QStringLiteral("lib/keep.so")), "old library");
}

// A keyed launcher checks the signed SHA-256 as well as the MD5.
TEST_F(SelfUpdateTest, AKeyedLauncherReplacesItselfWithTheFileWhoseSha256WasSigned) {
    info.setUpdateTrust({QByteArray(32, 'k'), 0});
    // Upper case on purpose: the digests must match whatever their letter case. The MD5 from
    // SetUp() is still in force beside it.
    info.LoginVerSHA256 = crypto::sha256Hex(newLauncher).toUpper();
    ASSERT_TRUE(update());
    EXPECT_EQ(printer.printed.texts(), (QStringList{kChecking, kDownloading, kDone}));
    ASSERT_TRUE(swapFinishes()) << tempLeftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFileBytes(home + QStringLiteral("new launcher")), newLauncher);
}

TEST_F(SelfUpdateTest, AnArchiveInstallsTheLauncherAndItsCompanions) {
    // LoginVerMD5 stays the digest of newLauncher, so it is the member inside the archive that has
    // to match and not the archive as a whole.
    archive = testsupport::ZipBuilder()
                  .addFile("new launcher", newLauncher)
                  .addFolder("lib/")
                  .addFile("lib/keep.so", "new library")
                  .build();
    info.LoginVerURL = server.baseUrl() + QStringLiteral("/launcher.zip");
    info.LoginVerZip = true;

    ASSERT_TRUE(update());
    EXPECT_EQ(printer.printed.texts(), (QStringList{kChecking, kDownloading, kDone}));
    ASSERT_TRUE(swapFinishes()) << tempLeftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("launcher")));
    EXPECT_EQ(readFileBytes(home + QStringLiteral("new launcher")), newLauncher);
    // The companion existed before, so this shows that it was overwritten and not just added.
    EXPECT_EQ(readFileBytes(home + QStringLiteral("lib/keep.so")), "new library");
}

// Every way the update must not happen: the launcher stays, nothing is
// left in the temporary folder, and the player reads why where it matters.
// A reason is told once in the run log: in the line that begins `told`.
TEST_F(SelfUpdateTest, NothingIsReplacedUnlessTheNewLauncherIsTheConfiguredOne) {
    // A row changes the good setup of SetUp() in one respect and lists what the player sees and
    // how many requests go out. Refusals that can be decided from the configuration expect 0
    // downloads; those that depend on the file itself expect 1.
    struct Case {
        const char* name;
        // Takes the fixture as a parameter and runs after SetUp(), which would otherwise overwrite
        // the fields it changes.
        std::function<void(SelfUpdateTest&)> configure;
        QStringList prints;
        // False means the last line's kind is not checked, not that it must be something other
        // than an error.
        bool lastIsError;
        int downloads;
        // Text to look for in the run log; when empty, the log is not checked for that case.
        QString reason = {};
        QString told = {};
    };
    // The handler answers this path with 404. One server serves the whole table, so its address
    // stays valid for all the cases.
    const QString gone = server.baseUrl() + QStringLiteral("/gone");
    const Case cases[] = {
        {"no address", [](SelfUpdateTest& t) { t.info.LoginVerURL.clear(); }, {}, false, 0},
        {"no digest", [](SelfUpdateTest& t) { t.info.LoginVerMD5.clear(); }, {}, false, 0},
        {"the running launcher is current, digest in another case",
         [](SelfUpdateTest& t) { t.info.LoginVerMD5 = md5Of("the running launcher", false); },
         {kChecking},
         false,
         0},
        {"a download with another digest",
         [](SelfUpdateTest& t) { t.info.LoginVerMD5 = md5Of("another launcher"); },
         {kChecking, kDownloading, kFailed},
         true,
         1},
        {"a digest that is no digest",
         [](SelfUpdateTest& t) { t.info.LoginVerMD5 = QStringLiteral("latest"); },
         {kChecking, kFailed},
         true,
         0},
        {"a file name that leaves the folder",
         [](SelfUpdateTest& t) { t.info.LoginVerFile = QStringLiteral("../launcher"); },
         {kChecking, kFailed},
         true,
         0},
        {"a file name no script can hold",
         [](SelfUpdateTest& t) {
             // A quote alone could still be escaped in a script; the NUL character cannot be
             // written there at all. The name is refused before anything is fetched.
             t.info.LoginVerFile = QStringLiteral("x\"") + QChar(u'\0') + QStringLiteral("y");
         },
         {kChecking, kFailed},
         true,
         0},
        {"an archive without the launcher",
         [](SelfUpdateTest& t) {
             // The file has the right bytes but the name "other", so the archive holds no member
             // called "new launcher".
             t.archive = testsupport::ZipBuilder().addFile("other", t.newLauncher).build();
             t.info.LoginVerURL = t.server.baseUrl() + QStringLiteral("/launcher.zip");
             t.info.LoginVerZip = true;
         },
         {kChecking, kDownloading, kFailed},
         true,
         1},
        {"an archive with a member leaving the folder",
         [](SelfUpdateTest& t) {
             // The launcher itself is present and correct here. One member that leaves the folder
             // is enough to refuse the whole archive.
             t.archive = testsupport::ZipBuilder()
                             .addFile("new launcher", t.newLauncher)
                             .addFile("../escaped", "bad")
                             .build();
             t.info.LoginVerURL = t.server.baseUrl() + QStringLiteral("/launcher.zip");
             t.info.LoginVerZip = true;
         },
         {kChecking, kDownloading, kFailed},
         true,
         1,
         QStringLiteral("../escaped"),
         QStringLiteral("UpdateMySelf 失败: ../escaped: leaves the folder")},
        {"an archive with a member whose name holds a colon",
         [](SelfUpdateTest& t) {
             // Again a valid launcher with one bad companion, this time refused for its name
             // although it stays inside the folder.
             t.archive = testsupport::ZipBuilder()
                             .addFile("new launcher", t.newLauncher)
                             .addFile("data/x:y.txt", "bad")
                             .build();
             t.info.LoginVerURL = t.server.baseUrl() + QStringLiteral("/launcher.zip");
             t.info.LoginVerZip = true;
         },
         {kChecking, kDownloading, kFailed},
         true,
         1,
         QStringLiteral("data/x:y.txt"),
         QStringLiteral("UpdateMySelf 失败: data/x:y.txt: ':' in a name")},
        {"a download that fails",
         [&gone](SelfUpdateTest& t) { t.info.LoginVerURL = gone; },
         {kChecking, kDownloading},
         false,
         1,
         gone,
         QStringLiteral("UpdateMySelf: 下载失败 ") + gone + QStringLiteral(": ")},
        {"a new launcher of another size than the signed one",
         [](SelfUpdateTest& t) { t.info.LoginVerSize = t.newLauncher.size() - 1; },
         {kChecking, kDownloading},
         false,
         1,
         QStringLiteral("the server offers"),
         QStringLiteral("UpdateMySelf: 下载失败 ")},
        // Last: the trust stays with the model for the cases after these.
        {"a keyed launcher and no signed SHA-256",
         [](SelfUpdateTest& t) {
             // LoginVerSHA256 is still empty at this point, since no earlier case sets it and
             // SetUp() would not clear it. This case therefore has to stand before the next one. A
             // matching MD5 does not suffice once a key is set.
             t.info.setUpdateTrust({QByteArray(32, 'k'), 0});
         },
         {kChecking, kFailed},
         true,
         0},
        {"a keyed launcher and another SHA-256",
         [](SelfUpdateTest& t) {
             t.info.setUpdateTrust({QByteArray(32, 'k'), 0});
             // The MD5 still fits the served file, so the refusal after the download is due to the
             // SHA-256 alone.
             t.info.LoginVerSHA256 = crypto::sha256Hex("another launcher");
         },
         {kChecking, kDownloading, kFailed},
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            printer.printed.lines.clear();
            // Reset by hand, because SetUp() leaves it alone and an archive case would otherwise
            // affect those that follow.
            info.LoginVerZip = false;
            SetUp();
        }
        c.configure(*this);
        // The server keeps its request list over the whole table, so the difference gives the
        // downloads of this case.
        const int requestsBefore = server.requests().size();

        QStringList lines;
        {
            // Its file sits in the temporary folder, which must end empty.
            const testsupport::RunLogCapture log;
            EXPECT_FALSE(update());
            lines = log.lines();
        }
        if (!c.reason.isEmpty()) {
            const QStringList told = lines.filter(c.reason);
            EXPECT_EQ(told.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
            // The emptiness check guards told[0], because the EXPECT above lets the test go on
            // even when no line matched.
            EXPECT_TRUE(!told.isEmpty() && told[0].startsWith(c.told))
                << lines.join(QLatin1Char('\n')).toStdString();
        }
        QStringList prints = printer.printed.texts();
        // The download's own lines ("更新失败：…") may come between.
        prints.removeIf([](const QString& line) { return line.contains(QStringLiteral("：")); });
        EXPECT_EQ(prints, c.prints);
        if (c.lastIsError) {
            // Reads the unfiltered lines, so the error must be the very last thing printed, after
            // any line of the download's own.
            EXPECT_EQ(printer.printed.lines.constLast().type, runlog::MessageKind::Error);
        }
        EXPECT_EQ(server.requests().size() - requestsBefore, c.downloads);
        // A prepared swap keeps files here until it has finished, so an empty folder shows that
        // none is waiting.
        EXPECT_TRUE(tempLeftovers().isEmpty())
            << tempLeftovers().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(readFileBytes(home + QStringLiteral("launcher")), "the running launcher");
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("new launcher")));
    }
}
