/*
 * Runs the launcher tool as a separate process against local servers and checks its exit code, its
 * JSON output lines and the files it leaves on disk. nginx serves packages from a temporary
 * folder, while a fake catalogue service answers the gateway and the module list that points at
 * nginx. Tests put zips and version documents into the served folder, run a download and read the
 * last JSON line as the summary of the run. The first-aid tests first pack a launcher with the
 * same tool and then ask for first aid from it.
 */
#include "config/BuildSettings.h"
#include "peers/FakeCatalogueService.h"
#include "support/Files.h"
#include "support/NginxServer.h"
#include "support/ToolRunner.h"
#include "support/Wait.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Blank lines are skipped, so the newline at the end of the output adds no entry. A line that does
// not parse still adds an empty object, because fromJson() then gives a null document. Callers
// that use last() need output with at least one line that is not blank.
QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

// googletest builds a new fixture object for each test, so served files, game folder and both
// servers start afresh. Within one test they persist: a test may change the served files between
// downloads to play several launcher starts in a row.
class DownloadToolTest : public ::testing::Test {
protected:
    // nginx is built and started first because the module list below needs its base URL. If an
    // assertion fails in here, googletest does not run the test body.
    void SetUp() override {
        QDir(served.path()).mkpath(QStringLiteral("pkg"));
        nginx = std::make_unique<testsupport::NginxServer>(served.path());
        const QString error = nginx->start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // This begins the chain the tool follows: config.json names the gateway, the gateway
        // answers with the URL of the module list, and winURL in that list names the nginx folder
        // the packages come from.
        service.serveGateway(QStringLiteral("/gw"),
                             {service.url(QStringLiteral("/gsl/main/mod.json"))});
        // resVer ends up at the end of the game package's URL as it stands: with "?v=2" the tool
        // fetches /pkg/mod_fgvq.zip?v=2.
        service.serveModList(
            QStringLiteral("/gsl/main/mod.json"),
            QStringLiteral(R"({"resVer":"?v=2","modData":[{"srvlist":"%1","winURL":"%2"}]})")
                .arg(service.url(QStringLiteral("/srv.json")),
                     nginx->baseUrl() + QStringLiteral("/pkg/"))
                .toUtf8());
        ASSERT_TRUE(testsupport::writeFileBytes(
            work.filePath(QStringLiteral("config.json")),
            QStringLiteral(R"({"sTitle":"下载测试","sAppName":"Demo","ServerListURL":"%1"})")
                .arg(service.url(QStringLiteral("/gw")))
                .toUtf8()));
        QDir(work.path()).mkpath(QStringLiteral("game"));
        QDir(work.path()).mkpath(QStringLiteral("settings"));
    }

    // The extra arguments follow the standard ones, so a test can add options or a stray argument.
    // The game and settings folders are the same on every call, so a second call meets what the
    // first one left there.
    testsupport::ToolRun download(QStringList extra = {}) {
        return testsupport::runProgram(
            QStringLiteral(LAUNCHER_TOOL),
            QStringList{QStringLiteral("download"), QStringLiteral("--config"),
                        work.filePath(QStringLiteral("config.json")), QStringLiteral("--game-dir"),
                        work.filePath(QStringLiteral("game")), QStringLiteral("--settings-dir"),
                        work.filePath(QStringLiteral("settings"))} +
                extra);
    }

    // Members are destroyed in reverse order, so with the folders declared before nginx the server
    // goes away before the folder it serves from is removed.
    QTemporaryDir served;
    QTemporaryDir work;
    std::unique_ptr<testsupport::NginxServer> nginx;
    // The signing key comes from the compiled-in settings and not from a literal, so the tests
    // follow whatever key the build carries.
    peers::FakeCatalogueService service{config::BuildSettings::compiledIn().CatalogueSignKey};
};

} // namespace

TEST_F(DownloadToolTest, FillsTheGameFolderAndReportsEachChange) {
    testsupport::ZipBuilder()
        .addFile("Game.exe", "game")
        .addFile("data/readme.txt", "hello")
        .writeTo(served.filePath(QStringLiteral("pkg/mod_fgvq.zip")));
    testsupport::ZipBuilder()
        .addFile("data/patch.txt", "patched")
        .writeTo(served.filePath(QStringLiteral("pkg/mod_fgvq_patch.zip")));
    ASSERT_TRUE(testsupport::writeFileBytes(
        served.filePath(QStringLiteral("pkg/mod_fgvq_version.txt")), R"({"version": "1"})"));

    const auto run = download();

    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QJsonObject> lines = jsonLines(run.out);
    // The summary and at least one progress line are needed; the index lines.size() - 2 below
    // depends on it.
    ASSERT_GE(lines.size(), 2);
    const QJsonObject summary = lines.last();
    EXPECT_EQ(summary[u"stage"].toInt(), 6);
    const QJsonArray files = summary[u"files"].toArray();
    // The full package is reported at index 0 and the patch at index 1, so the checks depend on
    // the order of the array as well as its content.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[1][u"FileName"].toString(), QStringLiteral("mod_fgvq_patch.zip"));
    EXPECT_TRUE(files[1][u"finished"].toBool());
    EXPECT_EQ(files[0][u"FileName"].toString(), QStringLiteral("mod_fgvq.zip"));
    // The resVer suffix shows only in Url; FileName above stays the plain name of the zip.
    EXPECT_EQ(files[0][u"Url"].toString(),
              nginx->baseUrl() + QStringLiteral("/pkg/mod_fgvq.zip?v=2"));
    EXPECT_TRUE(files[0][u"finished"].toBool());
    // One attempt means the first try succeeded; a package that is missing on the server is
    // reported with two.
    EXPECT_EQ(files[0][u"attempts"].toInt(), 1);
    // The count is compared with the size of the served zip, not with the size of the files
    // unpacked from it.
    EXPECT_EQ(files[0][u"bytes"].toInteger(),
              QFileInfo(served.filePath(QStringLiteral("pkg/mod_fgvq.zip"))).size());
    EXPECT_EQ(summary[u"statusTexts"].toArray().last().toString(), QStringLiteral("更新完成..."));
    // Progress lines come before the summary and end at the last stage.
    EXPECT_EQ(lines[lines.size() - 2][u"stage"].toInt(), 6);
    EXPECT_TRUE(lines.first().contains(u"status"));

    // Nothing made game/data beforehand, so the tool had to create the subfolder while unpacking.
    QFile readme(work.filePath(QStringLiteral("game/data/readme.txt")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_EQ(readme.readAll(), "hello");
}

// Names stored as UTF-8 with the zip flag, as Python's zipfile writes them,
// arrive as they are whatever the locale; and names already in the game
// folder are never renamed by a later run.
TEST_F(DownloadToolTest, ChineseNamesArriveAsStoredAndStayAsTheyAre) {
    // Their code-page-936 bytes happen to be valid UTF-8 as well.
    const QStringList names = {QStringLiteral("职业.txt"), QStringLiteral("一.dat"),
                               QStringLiteral("资料/二.dat")};
    testsupport::ZipBuilder zip;
    zip.addFile("Game.exe", "game");
    // Each member holds its own name as content, so reading a file back shows both that the name
    // arrived unchanged and that no two members were swapped.
    for (const QString& name : names)
        zip.add({name.toUtf8(), name.toUtf8(), true});
    zip.writeTo(served.filePath(QStringLiteral("pkg/mod_fgvq.zip")));
    testsupport::ZipBuilder()
        .addFile("data/first.bin", "first")
        .writeTo(served.filePath(QStringLiteral("pkg/mod_fgvq_patch.zip")));
    ASSERT_TRUE(testsupport::writeFileBytes(
        served.filePath(QStringLiteral("pkg/mod_fgvq_version.txt")), R"({"version": "1"})"));
    const QString game = work.filePath(QStringLiteral("game/"));
    // qgetenv() gives an empty array when LC_ALL is not set. Putting that back may leave the
    // variable set but empty, which POSIX locale lookup treats like an unset one.
    const QByteArray savedLocale = qgetenv("LC_ALL");

    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        // Each locale starts with an empty game folder. Otherwise the files and the version
        // document of the first pass would still be there, and the second pass could succeed
        // without unpacking a single name.
        QDir(game).removeRecursively();
        QDir().mkpath(game);
        // The locale is changed only around the run and put back before the assertion, since a
        // failing ASSERT leaves the test at once and would carry the changed value into later
        // ones.
        qputenv("LC_ALL", locale);
        const auto run = download();
        qputenv("LC_ALL", savedLocale);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        for (const QString& name : names)
            EXPECT_EQ(testsupport::readFileBytes(game + name), name.toUtf8()) << name.toStdString();
        // entryList() does not descend into subfolders and the filters leave out Game.exe, so
        // neither that program nor 资料/二.dat belongs in the expected list.
        QStringList written =
            QDir(game).entryList({QStringLiteral("*.txt"), QStringLiteral("*.dat")}, QDir::Files);
        // sort() compares code units, which fixes the order the comparison needs: m (U+006D), then
        // 一 (U+4E00), then 职 (U+804C).
        written.sort();
        // Beside the kept version document, only the package's own names.
        EXPECT_EQ(written, QStringList({QStringLiteral("mod_fgvq_version.txt"),
                                        QStringLiteral("一.dat"), QStringLiteral("职业.txt")}));
    }

    // A patch run over a client holding these names and one of the player's own.
    ASSERT_TRUE(testsupport::writeFileBytes(game + QStringLiteral("说明.txt"), "mine"));
    // The game folder still holds the result of the last locale pass, which was made with version
    // 1. Only the version document and the patch zip change on the server, and patch.txt turning
    // up shows that the new patch was applied.
    ASSERT_TRUE(testsupport::writeFileBytes(
        served.filePath(QStringLiteral("pkg/mod_fgvq_version.txt")), R"({"version": "2"})"));
    // The patch holds none of the names checked afterwards, and 说明.txt is in no package at all, so
    // its content must survive simply by being left alone.
    testsupport::ZipBuilder()
        .addFile("patch.txt", "patched")
        .writeTo(served.filePath(QStringLiteral("pkg/mod_fgvq_patch.zip")));
    const auto patched = download();
    ASSERT_EQ(patched.exitCode, 0) << patched.err.constData();
    EXPECT_EQ(testsupport::readFileBytes(game + QStringLiteral("patch.txt")), "patched");
    for (const QString& name : names)
        EXPECT_EQ(testsupport::readFileBytes(game + name), name.toUtf8()) << name.toStdString();
    EXPECT_EQ(testsupport::readFileBytes(game + QStringLiteral("说明.txt")), "mine");
}

// Nothing is put under pkg, so the server has neither the version document nor the zip. The run
// has to name the package in its error, give up after two attempts and count no bytes.
TEST_F(DownloadToolTest, ReportsAMissingPackageInFilesAndInTheExitCode) {
    const auto run = download();
    ASSERT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.err.startsWith("launcher-tool download: the run did not complete: 更新失败："))
        << run.err.constData();
    EXPECT_TRUE(run.err.contains("mod_fgvq.zip")) << run.err.constData();
    // The summary line is printed for a failed run too, so the last line can be read just as after
    // a success.
    const QJsonObject file = jsonLines(run.out).last()[u"files"][0].toObject();
    EXPECT_FALSE(file[u"finished"].toBool());
    EXPECT_EQ(file[u"attempts"].toInt(), 2);
    EXPECT_EQ(file[u"bytes"].toInteger(), 0);
}

// Exit code 2 stands for bad usage, here --first-aid without --launcher and a stray argument. A
// game folder that does not exist is a failed run instead and gives 1.
TEST_F(DownloadToolTest, RefusesBadInputAndBadUsage) {
    EXPECT_EQ(download({QStringLiteral("--first-aid")}).exitCode, 2);
    EXPECT_EQ(download({QStringLiteral("extra")}).exitCode, 2);
    // The command is spelled out because download() passes the fixture's own game folder, which
    // exists.
    const auto noFolder = testsupport::runProgram(
        QStringLiteral(LAUNCHER_TOOL),
        {QStringLiteral("download"), QStringLiteral("--config"),
         work.filePath(QStringLiteral("config.json")), QStringLiteral("--game-dir"),
         work.filePath(QStringLiteral("missing"))});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_TRUE(noFolder.err.contains("does not exist")) << noFolder.err.constData();
}

// `download --update-key --update-serial` unpacks only what a launcher packed
// with that key and floor would.
TEST_F(DownloadToolTest, AKeyedCheckUnpacksOnlyForASerialAtTheFloor) {
    const QString package = served.filePath(QStringLiteral("pkg/mod_fgvq.zip"));
    testsupport::ZipBuilder()
        .addFile("Game.exe", "game")
        .addFile("data/readme.txt", "hello")
        .writeTo(package);
    const QString patch = served.filePath(QStringLiteral("pkg/mod_fgvq_patch.zip"));
    testsupport::ZipBuilder().addFile("data/patch.txt", "patched").writeTo(patch);
    ASSERT_TRUE(testsupport::writeFileBytes(
        served.filePath(QStringLiteral("pkg/mod_fgvq_version.txt")), R"({"version": "1"})"));
    // Runs a command that has to succeed. It uses EXPECT because a fatal ASSERT can only stand in
    // a function returning void, and this lambda returns the run.
    const auto tool = [](const QStringList& arguments) {
        const auto run = testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL), arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        return run;
    };
    const QString privateKey = work.filePath(QStringLiteral("key.pem"));
    // The private key goes to the file, for signing below, while the public key is printed;
    // trimmed of its newline, that output is the value for --update-key.
    const QString publicKey = QString::fromLatin1(
        tool({QStringLiteral("key"), QStringLiteral("new"), QStringLiteral("--out"), privateKey})
            .out.trimmed());
    // Both zips must be in their final form before this point, because the digests go into the
    // signed document and a later change to a zip would no longer match.
    const QString digest = tool({QStringLiteral("digest"), package}).json()[u"SHA256"].toString();
    const QString patchDigest =
        tool({QStringLiteral("digest"), patch}).json()[u"SHA256"].toString();
    const QString updates = work.filePath(QStringLiteral("updates.json"));
    // Serial 2 is what the floors below are measured against. Expires lies far ahead, so that the
    // serial and not the clock decides the result.
    ASSERT_TRUE(testsupport::writeFileBytes(
        updates, QStringLiteral(R"({"Serial":2,"Expires":"2125-01-01T00:00:00Z",)"
                                R"("Packages":{"mod_fgvq.zip":"%1","mod_fgvq_patch.zip":"%2"}})")
                     .arg(digest, patchDigest)
                     .toUtf8()));
    const QByteArray member =
        tool({QStringLiteral("sign"), QStringLiteral("updates"), QStringLiteral("--key"),
              privateKey, QStringLiteral("--in"), updates})
            .out.trimmed();
    // This replaces the module list from SetUp() at the same path. arg() works on the opening text
    // only, before the signed member is appended, so nothing in the member can be taken for a
    // placeholder. The added brace closes the object that the literal leaves open.
    service.serveModList(
        QStringLiteral("/gsl/main/mod.json"),
        QStringLiteral(R"({"resVer":"?v=2","modData":[{"srvlist":"%1","winURL":"%2"}],"updates":)")
                .arg(service.url(QStringLiteral("/srv.json")),
                     nginx->baseUrl() + QStringLiteral("/pkg/"))
                .toUtf8() +
            member + "}");

    // With floor 3 the document's serial 2 is too low, so the run exits with 1 and unpacks
    // nothing. With floor 2 the serial equals the floor and is accepted, which shows that the
    // floor itself is still allowed.
    for (const int floor : {3, 2}) {
        SCOPED_TRACE(floor);
        // Each floor gets its own game and settings folders, so neither run sees what the other
        // left behind. That is also why download(), with its fixed folders, is not used here.
        const QString game = work.filePath(QStringLiteral("game%1").arg(floor));
        const QString settings = work.filePath(QStringLiteral("settings%1").arg(floor));
        QDir().mkpath(game);
        QDir().mkpath(settings);
        const auto run = testsupport::runProgram(
            QStringLiteral(LAUNCHER_TOOL),
            {QStringLiteral("download"), QStringLiteral("--config"),
             work.filePath(QStringLiteral("config.json")), QStringLiteral("--game-dir"), game,
             QStringLiteral("--settings-dir"), settings, QStringLiteral("--update-key"), publicKey,
             QStringLiteral("--update-serial"), QString::number(floor)});
        // Below the floor the document is refused, and with it the package's digest.
        ASSERT_EQ(run.exitCode, floor == 2 ? 0 : 1) << run.err.constData();
        EXPECT_EQ(QFileInfo::exists(game + QStringLiteral("/data/readme.txt")), floor == 2)
            << run.out.constData() << run.err.constData();
    }
}

// Three runs share one launcher folder: the first uses the packed copy, the second fetches a newer
// package, and the third starts the fetched one again. What each run leaves in that folder is the
// starting point of the next, so their order matters.
TEST_F(DownloadToolTest, FirstAidStartsTheNewestPackagePresentAndKeepsAFetchedOne) {
    // A stand-in for the first-aid program that records how it was started.
    const QByteArray script = "#!/bin/sh\necho \"$@\" > started-$(basename \"$PWD\").txt\n";
    // With a member whose name is not safe: left out, the rest unpacked and started.
    const QByteArray carried = testsupport::ZipBuilder()
                                   .add({"kit/SuperKillller.exe", script, false, false, 0100755})
                                   .addFile("kit/notes:stream.txt", "unsafe")
                                   .build();
    ASSERT_TRUE(testsupport::writeFileBytes(work.filePath(QStringLiteral("kit64.zip")), carried));
    // The test only hands the packed launcher to the tool by path and does not start it, so 100
    // filler bytes are enough for its program part.
    ASSERT_TRUE(testsupport::writeFileBytes(work.filePath(QStringLiteral("plain.exe")),
                                            QByteArray(100, 'x')));
    // The launcher gets a folder of its own because the unpacked first-aid package and its version
    // file are looked for beside it.
    QDir(work.path()).mkpath(QStringLiteral("launcher"));
    const QString launcher = work.filePath(QStringLiteral("launcher/Demo.exe"));
    const auto pack = testsupport::runProgram(
        QStringLiteral(LAUNCHER_TOOL),
        {QStringLiteral("pack"), QStringLiteral("--launcher"),
         work.filePath(QStringLiteral("plain.exe")), QStringLiteral("--config"),
         work.filePath(QStringLiteral("config.json")), QStringLiteral("--first-aid-64"),
         work.filePath(QStringLiteral("kit64.zip")), QStringLiteral("--output"), launcher});
    ASSERT_EQ(pack.exitCode, 0) << pack.err.constData();
    const QString folder = work.filePath(QStringLiteral("launcher/"));
    const QStringList firstAid{QStringLiteral("--first-aid"), QStringLiteral("--launcher"),
                               launcher};

    // No version document on the server: the launcher's own copy is unpacked and started.
    const auto own = download(firstAid);
    ASSERT_EQ(own.exitCode, 0) << own.err.constData();
    // An empty files array means that nothing was downloaded, so what starts below can only be the
    // packed copy.
    EXPECT_TRUE(jsonLines(own.out).last()[u"files"].toArray().isEmpty());
    // The tool can return before the program it started has written its marker, so the test polls
    // for the file.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return QFile::exists(folder + QStringLiteral("360compkill_64/kit/started-kit.txt"));
    }));
    QFile started(folder + QStringLiteral("360compkill_64/kit/started-kit.txt"));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), "/autoapp /strict\n");
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("360compkill_64/kit/notes:stream.txt")));
    // Using the packed copy leaves version 0 on record, so the version 2 published next counts as
    // newer and is fetched.
    QFile reset(folder + QStringLiteral("mod_360version_64.txt"));
    ASSERT_TRUE(reset.open(QIODevice::ReadOnly));
    EXPECT_EQ(reset.readAll(), R"({"version": 0})");
    reset.close();

    // A published newer version is downloaded, unpacked and started.
    ASSERT_TRUE(testsupport::writeFileBytes(
        served.filePath(QStringLiteral("pkg/mod_360version_64.txt")), R"({"version": 2})"));
    testsupport::ZipBuilder()
        .add({"kit2/SuperKillller.exe", script, false, false, 0100755})
        .writeTo(served.filePath(QStringLiteral("pkg/360compkill_64.zip")));
    const auto newer = download(firstAid);
    ASSERT_EQ(newer.exitCode, 0) << newer.err.constData();
    const QJsonObject file = jsonLines(newer.out).last()[u"files"][0].toObject();
    // The entry carries the name of the version document, while its Url is that of the zip. Unlike
    // the game package's, this Url has no resVer suffix.
    EXPECT_EQ(file[u"FileName"].toString(), QStringLiteral("mod_360version_64.txt"));
    EXPECT_EQ(file[u"Url"].toString(),
              nginx->baseUrl() + QStringLiteral("/pkg/360compkill_64.zip"));
    EXPECT_TRUE(file[u"finished"].toBool());
    const QString startedNewer = folder + QStringLiteral("360compkill_64/kit2/started-kit2.txt");
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(startedNewer); }));
    // The new zip holds only kit2, so a missing kit folder shows that the old package was removed
    // and not just unpacked over.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("360compkill_64/kit")));
    EXPECT_TRUE(jsonLines(newer.out).last()[u"statusTexts"].toArray().contains(
        QStringLiteral("急救工具已启动")));

    // The next press finds it current: the fetched package starts again,
    // the launcher's older copy does not replace it.
    QFile::remove(startedNewer);
    // The marker has just been removed, so its return can only come from this run and not from the
    // one before.
    const auto again = download(firstAid);
    ASSERT_EQ(again.exitCode, 0) << again.err.constData();
    EXPECT_TRUE(jsonLines(again.out).last()[u"files"].toArray().isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(startedNewer); }));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("360compkill_64/kit")));
}

// The launcher is packed without --first-aid-64 and the server offers no first-aid files, so both
// sources are empty. The player's message has to appear on the error output and in statusTexts.
TEST_F(DownloadToolTest, FirstAidWithNoPackageAnywhereTellsThePlayer) {
    ASSERT_TRUE(testsupport::writeFileBytes(work.filePath(QStringLiteral("plain.exe")),
                                            QByteArray(100, 'x')));
    const QString launcher = work.filePath(QStringLiteral("Demo.exe"));
    ASSERT_EQ(testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL),
                                      {QStringLiteral("pack"), QStringLiteral("--launcher"),
                                       work.filePath(QStringLiteral("plain.exe")),
                                       QStringLiteral("--config"),
                                       work.filePath(QStringLiteral("config.json")),
                                       QStringLiteral("--output"), launcher})
                  .exitCode,
              0);
    const auto run =
        download({QStringLiteral("--first-aid"), QStringLiteral("--launcher"), launcher});
    ASSERT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("没有可用的急救工具")) << run.err.constData();
    const QJsonArray statusTexts = jsonLines(run.out).last()[u"statusTexts"].toArray();
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("没有可用的急救工具")))
        << QJsonDocument(statusTexts).toJson().constData();
    // A failed first-aid run must not also show the text that a completed update ends with.
    EXPECT_FALSE(statusTexts.contains(QStringLiteral("更新完成...")));
}

// Here the package is present and can be unpacked, but its program cannot be started. The failure
// therefore comes from a later step than in the test without a package, and it is reported in a
// message box line.
TEST_F(DownloadToolTest, AFirstAidProgramThatCannotStartIsReported) {
    ASSERT_TRUE(testsupport::writeFileBytes(
        work.filePath(QStringLiteral("kit64.zip")),
        testsupport::ZipBuilder().addFile("SuperKillller.exe", "MZ not really").build()));
    ASSERT_TRUE(testsupport::writeFileBytes(work.filePath(QStringLiteral("plain.exe")),
                                            QByteArray(100, 'x')));
    const QString launcher = work.filePath(QStringLiteral("Demo.exe"));
    ASSERT_EQ(
        testsupport::runProgram(
            QStringLiteral(LAUNCHER_TOOL),
            {QStringLiteral("pack"), QStringLiteral("--launcher"),
             work.filePath(QStringLiteral("plain.exe")), QStringLiteral("--config"),
             work.filePath(QStringLiteral("config.json")), QStringLiteral("--first-aid-64"),
             work.filePath(QStringLiteral("kit64.zip")), QStringLiteral("--output"), launcher})
            .exitCode,
        0);
    // A Windows program runs through Wine; here Wine is missing.
    qputenv("WINE", "/nonexistent/wine");
    const auto run =
        download({QStringLiteral("--first-aid"), QStringLiteral("--launcher"), launcher});
    // The variable is removed before the assertions, so a failing one cannot leave it set for
    // later tests.
    qunsetenv("WINE");
    ASSERT_EQ(run.exitCode, 1) << run.err.constData();
    // The message box line need not be the last one, so all lines are searched. Text and caption
    // have to match on the same line; found on two different lines they would not count.
    bool reported = false;
    for (const QJsonObject& line : jsonLines(run.out))
        reported =
            reported || (line[u"messageBox"].toString() == QStringLiteral("急救箱拉起失败 2") &&
                         line[u"caption"].toString() == QStringLiteral("提示"));
    EXPECT_TRUE(reported) << run.out.constData();
}
