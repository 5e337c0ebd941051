/*
 * Builds small zip packages with ZipBuilder, unpacks them with ArchiveExtractor, and compares both
 * the returned lists and the files on disk with what is expected. The cases cover overwriting,
 * names and links that lead out of the folder, name encodings, damaged or stopped unpacks, and use
 * from a second thread. The package and the destination lie in one temporary folder that each test
 * gets anew, so callbacks set on the extractor do not carry over either. Several tests leave the
 * destination uncreated, so Extract has to make it.
 */
#include "update/ArchiveExtractor.h"

#include "os/AnsiCodec.h"
#include "support/Files.h"
#include "support/RunLogCapture.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <thread>
#include <utility>

using testsupport::ZipBuilder;
using update::ArchiveExtractor;

namespace {

// Every path below `root`, relative to it, sorted.
QStringList treeOf(const QString& root) {
    QStringList paths;
    // Hidden and System keep dot files and broken links in the listing, so a stray entry cannot go
    // unnoticed. Without FollowSymlinks a linked folder is listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order, so expected lists must be written in QString order, a folder
    // before its contents.
    paths.sort();
    return paths;
}

// The destination lies two levels below the temporary folder so that a member climbing by "../" or
// "../../" still lands inside it, where treeOf(work.path()) can find it.
class ArchiveExtractorTest : public ::testing::Test {
protected:
    QString zipPath() const { return work.filePath(QStringLiteral("package.zip")); }
    QString destination() const { return work.filePath(QStringLiteral("game/inner")); }

    QTemporaryDir work;
    // Code page 936 applies to member names that are not flagged as UTF-8.
    ArchiveExtractor extractor{936};
};

} // namespace

TEST_F(ArchiveExtractorTest, UnpacksFilesAndFoldersAndOverwrites) {
    // At 300 KiB the member is large enough to be reported in several progress steps.
    const QByteArray big(300 * 1024, 'x');
    ZipBuilder()
        .addFolder("data/")
        .addFile("data\\sub\\windows.txt", "backslashes")
        .add({"big.bin", big, false, true})
        .addFile("top.txt", "new")
        .writeTo(zipPath());
    QDir().mkpath(destination());
    // The file in the way is longer than the new "new", so writing over it without truncating
    // would leave a tail of the old text.
    QFile old(destination() + QStringLiteral("/top.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer text");
    old.close();

    QStringList members;
    QList<int> percents;
    extractor.onMember = [&](const QString& name, int) { members.append(name); };
    extractor.onMemberProgress = [&](int percent) { percents.append(percent); };
    const auto result = extractor.Extract(zipPath(), destination());

    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    // Both lists follow the archive's order and have backslashes turned into slashes. The folder
    // is "data" here but "data/" in onMember, and data/sub, made only on the way to its file, is
    // not listed.
    EXPECT_EQ(result->unpacked,
              QStringList({QStringLiteral("data"), QStringLiteral("data/sub/windows.txt"),
                           QStringLiteral("big.bin"), QStringLiteral("top.txt")}));
    EXPECT_TRUE(result->refused.isEmpty());
    EXPECT_EQ(members, QStringList({QStringLiteral("data/"), QStringLiteral("data/sub/windows.txt"),
                                    QStringLiteral("big.bin"), QStringLiteral("top.txt")}));
    EXPECT_EQ(testsupport::readFileBytes(destination() + QStringLiteral("/data/sub/windows.txt")),
              "backslashes");
    EXPECT_EQ(testsupport::readFileBytes(destination() + QStringLiteral("/big.bin")), big);
    EXPECT_EQ(testsupport::readFileBytes(destination() + QStringLiteral("/top.txt")), "new");
    // Progress runs from 0 to 100 for each member, in steps for the big one.
    EXPECT_EQ(percents.count(100), 4);
    // Four members that reported just 0 and 100 would give 8 values, so a ninth proves a step in
    // between.
    EXPECT_GT(percents.size(), 8);
}

TEST_F(ArchiveExtractorTest, RefusesMembersThatLeaveTheFolderOrAreLinksAndUnpacksTheRest) {
    // Five names climb out or are absolute. The mode 0120777 marks a Unix symbolic link whose
    // content is its target, and 0100644 a regular file. Were the link created, link/through.txt
    // would be written two levels up, in the temporary folder itself.
    ZipBuilder()
        .addFile("../escaped.txt", "out")
        .addFile("ok/../../escaped2.txt", "out")
        .addFile("..\\..\\escaped3.txt", "out")
        .addFile("/tmp/absolute.txt", "out")
        .addFile("C:\\drive.txt", "out")
        .add({"link", "../../", false, false, 0120777})
        .add({"link/through.txt", "out", false, false, 0100644})
        .addFile("kept.txt", "in")
        .writeTo(zipPath());

    const testsupport::RunLogCapture log;
    const auto result = extractor.Extract(zipPath(), destination());

    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    // The five names and the link make six; refusing them does not fail the archive.
    EXPECT_EQ(result->refused.size(), 6) << result->refused.join(QLatin1Char('\n')).toStdString();
    // "link/through.txt" is a plain folder and file once the link is refused.
    EXPECT_EQ(treeOf(work.path()),
              QStringList({QStringLiteral("game"), QStringLiteral("game/inner"),
                           QStringLiteral("game/inner/kept.txt"), QStringLiteral("game/inner/link"),
                           QStringLiteral("game/inner/link/through.txt"),
                           QStringLiteral("package.zip")}));
    EXPECT_FALSE(QFileInfo(destination() + QStringLiteral("/link")).isSymLink());

    // Each skip is told once; a caller that fails the archive for it tells it itself.
    QStringList skips;
    // Each expected log line is a fixed prefix and the refused entry, in the same order. The
    // comparison is exact, so an additional line from Extract would fail it too.
    for (const QString& refused : result->refused)
        skips.append(QStringLiteral("解压跳过 ") + refused);
    EXPECT_EQ(log.lines(), skips);
    // The capture keeps collecting, so an unchanged log after this second run shows that
    // logSkipped silences the lines while the refused list stays the same.
    ArchiveExtractor quiet{936};
    quiet.logSkipped = false;
    const auto again = quiet.Extract(zipPath(), destination());
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_EQ(again->refused, result->refused);
    EXPECT_EQ(log.lines(), skips);
}

TEST_F(ArchiveExtractorTest, RefusesNamesThisSystemWouldNotWriteAsTheyStand) {
#ifdef Q_OS_WIN
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    // On Windows a colon introduces a drive or a stream, device names are reserved whatever their
    // case, extension or place in the path, and trailing dots and spaces are dropped. Elsewhere
    // the last six are ordinary names and have to be unpacked.
    const struct {
        const char* name;
        bool refusedEverywhere; // else only on Windows
    } cases[] = {
        {"data/x:y.txt", true}, {"x.txt:stream", true}, {"C:x.txt", true},
        {"CON.txt", false},     {"data/nul", false},    {"Com1.log", false},
        {"dots.txt.", false},   {"space.txt ", false},  {"lpt3/inside.txt", false},
    };
    ZipBuilder zip;
    QStringList refused;
    QStringList written;
    for (const auto& c : cases) {
        zip.addFile(c.name, "bad");
        const QString name = QString::fromLatin1(c.name);
        // Both lists grow in archive order because they are compared in that order. Off Windows
        // this gives three refused and six written names, before kept.txt is added.
        if (c.refusedEverywhere || windows)
            refused.append(name);
        else
            written.append(name);
    }
    zip.addFile("kept.txt", "in").writeTo(zipPath());
    written.append(QStringLiteral("kept.txt"));

    const auto result = extractor.Extract(zipPath(), destination());

    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    QStringList refusedNames;
    // A refused entry reads "name: reason". Splitting at colon plus space keeps a name such as
    // "x.txt:stream" whole.
    for (const QString& line : result->refused)
        refusedNames.append(line.section(QStringLiteral(": "), 0, 0));
    EXPECT_EQ(refusedNames, refused) << result->refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result->unpacked, written);
    for (const QString& name : written)
        EXPECT_TRUE(QFileInfo::exists(destination() + QLatin1Char('/') + name))
            << name.toStdString();
    // Nothing was written under another name or beside the folder.
    QStringList tree = treeOf(destination());
    // Folders made on the way, such as data, are dropped because the written list holds files
    // only.
    tree.removeIf([&](const QString& path) {
        return QFileInfo(destination() + QLatin1Char('/') + path).isDir();
    });
    // Sorting has to wait until here, as the comparison with the unpacked list needs archive order
    // and treeOf returns a sorted list.
    written.sort();
    EXPECT_EQ(tree, written);
}

TEST_F(ArchiveExtractorTest, WritesNothingThroughALinkAlreadyInTheFolder) {
    const struct {
        const char* link;                           // planted in the destination before the unpack
        const char* target;                         // where it points, below the case's folder
        std::initializer_list<const char*> members; // a name ending in '/' is a folder
        bool unpacks;
    } cases[] = {
        {"planted", "outside", {"planted/evil.txt"}, false},
        {"real/planted", "outside", {"real/planted/evil.txt"}, false},
        // The link's folder was found plain for an earlier member.
        {"real/planted", "outside", {"real/kept.txt", "real/planted/evil.txt"}, false},
        // A member takes the place of a link with its name.
        {"planted", "outside", {"planted/", "planted/evil.txt"}, true},
        {"planted", "outside/kept.txt", {"planted"}, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        // Each case has its own folder, so links and files of an earlier case cannot affect it;
        // only the package path is shared and rewritten.
        const QString folder = work.filePath(QStringLiteral("case%1").arg(index++));
        const QString game = folder + QStringLiteral("/game");
        const QString outside = folder + QStringLiteral("/outside");
        const QString link = game + QLatin1Char('/') + QLatin1String(c.link);
        // For "real/planted" this makes game/real a plain folder, so that the link sits one level
        // deeper.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(testsupport::writeFileBytes(outside + QStringLiteral("/kept.txt"), "outside"));
        ASSERT_TRUE(QFile::link(folder + QLatin1Char('/') + QLatin1String(c.target), link));
        ZipBuilder zip;
        for (const char* member : c.members) {
            if (QByteArray(member).endsWith('/'))
                zip.addFolder(member);
            else
                zip.addFile(member, "in");
        }
        ASSERT_TRUE(zip.writeTo(zipPath()));

        const auto result = extractor.Extract(zipPath(), game);

        // A link already on disk in the path fails the whole unpack, unlike a link inside the
        // archive, which is only listed as refused.
        EXPECT_EQ(result.ok(), c.unpacks);
        EXPECT_EQ(treeOf(outside), QStringList{QStringLiteral("kept.txt")});
        // In the last row the link points at this very file, so writing through it would change
        // the text to "in".
        EXPECT_EQ(testsupport::readFileBytes(outside + QStringLiteral("/kept.txt")), "outside");
        if (c.unpacks) {
            EXPECT_FALSE(QFileInfo(link).isSymLink());
            // In the rows that unpack, the last member is a file. An initializer_list has no index
            // operator, hence std::data.
            EXPECT_EQ(testsupport::readFileBytes(
                          game + QLatin1Char('/') +
                          QLatin1String(std::data(c.members)[c.members.size() - 1])),
                      "in");
        }
    }
}

TEST_F(ArchiveExtractorTest, ReadsNamesInTheCodePageUnlessFlaggedUtf8) {
    const QString chinese = QStringLiteral("游戏/登陆器说明.txt");
    // os::toAnsi takes no code page argument, so the page is set before the name is encoded.
    ASSERT_TRUE(os::setAnsiCodePage(936));
    const QByteArray gbk = os::toAnsi(chinese);
    // If both encodings gave the same bytes, the test could not tell which one the extractor used.
    ASSERT_NE(gbk, chinese.toUtf8());
    const QString other = QStringLiteral("资源/地图.dat");
    // The third field, true for the second member, flags its name as UTF-8.
    ZipBuilder().addFile(gbk, "gbk").add({other.toUtf8(), "utf8", true}).writeTo(zipPath());

    const auto result = extractor.Extract(zipPath(), destination());

    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    EXPECT_EQ(testsupport::readFileBytes(destination() + QLatin1Char('/') + chinese), "gbk");
    EXPECT_EQ(testsupport::readFileBytes(destination() + QLatin1Char('/') + other), "utf8");
}

TEST_F(ArchiveExtractorTest, FailsOnADamagedArchiveAndOnAStop) {
    QByteArray bytes = ZipBuilder().add({"a.bin", QByteArray(100000, 'a'), false, true}).build();
    // A zip file keeps its central directory at the end, so cutting off the second half loses it.
    bytes.truncate(bytes.size() / 2);
    QFile damaged(zipPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();
    EXPECT_FALSE(extractor.Extract(zipPath(), destination()).ok());
    EXPECT_FALSE(
        extractor.Extract(work.filePath(QStringLiteral("missing.zip")), destination()).ok());

    ZipBuilder().addFile("a.txt", "a").writeTo(zipPath());
    // Even a one-byte member has to ask for a stop at least once, or this unpack would succeed.
    extractor.stopRequested = [] { return true; };
    EXPECT_FALSE(extractor.Extract(zipPath(), destination()).ok());
}

TEST_F(ArchiveExtractorTest, AnUnpackCutShortLeavesTheEarlierFileWhole) {
    ASSERT_TRUE(QDir().mkpath(destination()));
    const QString program = destination() + QStringLiteral("/Game.exe");
    ASSERT_TRUE(testsupport::writeFileBytes(program, "the installed program"));
    QByteArray newer(3 * 1024 * 1024, Qt::Uninitialized);
    // The product alone repeats every 256 bytes; the shifted index changes the pattern every 128,
    // so exchanged neighbouring stretches would show. For i = 128 the low byte is 0x80 ^ 0x01 =
    // 0x81.
    for (qsizetype i = 0; i < newer.size(); ++i)
        newer[i] = char((i * 7919) ^ (i >> 7));
    ZipBuilder().add({"Game.exe", newer, false, false}).writeTo(zipPath());

    int blocks = 0;
    // The first two calls let the unpack go on and the third stops it.
    extractor.stopRequested = [&] { return ++blocks > 2; }; // killed in the middle of the member
    ASSERT_FALSE(extractor.Extract(zipPath(), destination()).ok());
    EXPECT_EQ(testsupport::readFileBytes(program), "the installed program");

    extractor.stopRequested = {};
    ASSERT_TRUE(extractor.Extract(zipPath(), destination()).ok());
    EXPECT_EQ(testsupport::readFileBytes(program), newer);
    // This also shows that the stopped run's partial data did not stay behind under another name.
    EXPECT_EQ(treeOf(destination()), QStringList{QStringLiteral("Game.exe")});
}

TEST_F(ArchiveExtractorTest, UnpackingOnAWorkerLeavesOtherThreadsInTheirWorkingFolder) {
    ZipBuilder().addFile("one.txt", "1").addFile("two.txt", "2").writeTo(zipPath());
    const QString before = QDir::currentPath();
    // The two semaphores hold the worker inside its first member while this thread looks at the
    // working folder. That folder belongs to the whole process, so a change made by the worker
    // would show here.
    QSemaphore unpacking;
    QSemaphore looked;
    bool first = true;
    extractor.onMember = [&](const QString&, int) {
        // Only the first member waits. The looked semaphore is released once, so a second wait
        // would never end.
        if (!std::exchange(first, false))
            return;
        unpacking.release();
        looked.acquire();
    };
    // A placeholder for the worker to assign to; it may be read only after join, as no lock guards
    // it.
    base::Result<ArchiveExtractor::Summary> result =
        base::Result<ArchiveExtractor::Summary>::failure(QString());
    std::thread worker([&] { result = extractor.Extract(zipPath(), destination()); });
    unpacking.acquire();
    const QString duringUnpack = QDir::currentPath();
    // A relative path of this thread still starts where it did.
    const bool relativeStillHere = QFileInfo::exists(QDir(before).relativeFilePath(zipPath()));
    looked.release();
    worker.join();

    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    EXPECT_EQ(duringUnpack, before);
    EXPECT_TRUE(relativeStillHere);
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(treeOf(destination()),
              QStringList({QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
}
