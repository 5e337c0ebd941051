// The Windows side of the operating-system layer, against the system itself.

#include "os/AnsiCodec.h"
#include "os/DesktopShortcut.h"
#include "os/DeviceInfo.h"
#include "os/Drives.h"
#include "os/ProcessStart.h"
#include "os/RegistryRecord.h"
#include "os/SecureRandom.h"
#include "os/SharedReadFile.h"
#include "os/StateFolder.h"
#include "os/TempFolder.h"
#include "support/Files.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A relative name: the child writes it into its working folder, and the parent looks for it in the
// folder it passed to startProcess.
const QString kChildRecord = QStringLiteral("child.json");
// A process start under Wine takes seconds.
constexpr int kChildTimeoutMs = 60000;

// Runs one of the Win32ChildProcess cases of this program.
QStringList childArguments(const QString& testName) {
    // The child cases are disabled so that a normal run skips them. The first option enables them
    // and the filter picks exactly one; testName is given without the DISABLED_ prefix.
    return {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=Win32ChildProcess.DISABLED_") + testName};
}

// The chosen code page outlives a test, so each test here puts the default back for those that
// follow.
class Win32AnsiCodec : public ::testing::Test {
protected:
    void TearDown() override { os::setAnsiCodePage(os::kDefaultAnsiCodePage); }
};

} // namespace

TEST_F(Win32AnsiCodec, ConvertsInTheChosenCodePageWithoutBestFit) {
    // roundTrip is false where a '?' replaced a character, since the original text cannot be
    // recovered then. The fullwidth backslash U+FF3C appears under both pages: 936 has its own two
    // bytes for it, while 1252 has none and must give '?'.
    const struct {
        unsigned codePage;
        QString text;
        QByteArray ansi;
        bool roundTrip;
    } cases[] = {
        {936, QStringLiteral("游戏登陆器 v1"), QByteArray::fromHex("d3cecfb7b5c7c2bdc6f7207631"),
         true},
        {936, QStringLiteral("\uff3c"), QByteArray::fromHex("a3dc"), true},
        // Not in GBK: no look-alike, one '?' per character, a surrogate pair included.
        {936, QStringLiteral("A\u00e4\u0e01B"), QByteArray("A??B"), false},
        {936, QString::fromUcs4(U"x\U0001F600y"), QByteArray("x?y"), false},
        {1252, QStringLiteral("caf\u00e9 \u00a3"), QByteArray("caf\xe9 \xa3"), true},
        // Best fit would give "a" and a real backslash.
        {1252, QStringLiteral("\u0101\uff3c\u6e38"), QByteArray("???"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_TRUE(os::setAnsiCodePage(c.codePage));
        // Compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(os::toAnsi(c.text).toHex(), c.ansi.toHex());
        if (c.roundTrip) {
            EXPECT_EQ(os::fromAnsi(c.ansi), c.text);
        }
    }
}

// Only the bytes that cannot be decoded are replaced. In 8120b2e2 the lead byte 81 cannot take 20
// as its second byte, so 81 becomes '?', the blank survives and b2e2 still decodes. In UTF-8 the
// cut sequence e6 b5 gives two question marks, and the B after it is kept.
TEST_F(Win32AnsiCodec, InvalidBytesBecomeQuestionMarks) {
    const struct {
        unsigned codePage;
        QByteArray ansi;
        QString text;
    } cases[] = {
        // A lead byte at the end, one before a byte that cannot follow it, a stray 0xFF.
        {936, QByteArray::fromHex("41b2"), QStringLiteral("A?")},
        {936, QByteArray::fromHex("8120b2e2"), QStringLiteral("? \u6d4b")},
        {936, QByteArray::fromHex("41ff42"), QStringLiteral("A?B")},
        {65001, QByteArray::fromHex("41e6b542"), QStringLiteral("A??B")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ansi.toHex().toStdString());
        ASSERT_TRUE(os::setAnsiCodePage(c.codePage));
        EXPECT_EQ(os::fromAnsi(c.ansi), c.text);
    }
}

TEST_F(Win32AnsiCodec, KnowsWhichCodePagesTheSystemConverts) {
    EXPECT_TRUE(os::isAnsiCodePageSupported(936));
    EXPECT_TRUE(os::isAnsiCodePageSupported(1252));
    EXPECT_FALSE(os::isAnsiCodePageSupported(99999));
    // A refused code page must leave the current one in force.
    EXPECT_FALSE(os::setAnsiCodePage(99999));
    EXPECT_EQ(os::ansiCodePage(), os::kDefaultAnsiCodePage);
}

TEST(Win32DesktopShortcut, CreatesALinkOnceAndLeavesItThen) {
    QTemporaryDir dir;
    // The folder is only named here, not created, so createDesktopShortcut has to make it.
    const QString folder = dir.filePath(QStringLiteral("桌面 folder"));
    const QString title = QStringLiteral("游戏 Launcher");
    const QString link = folder + QStringLiteral("/") + title + QStringLiteral(".lnk");
    const QString target = QCoreApplication::applicationFilePath();

    ASSERT_TRUE(os::createDesktopShortcut(target, title, folder));
    const QByteArray saved = testsupport::readFileBytes(link);
    // A shell link: header size 0x4C, then the link class identifier.
    ASSERT_GE(saved.size(), 20);
    EXPECT_EQ(saved.left(20).toHex(), "4c0000000114020000000000c000000000000046");
    // The title as raw UTF-16 bytes, two per code unit, because the link is searched as plain
    // bytes.
    const QByteArray description(reinterpret_cast<const char*>(title.utf16()), title.size() * 2);
    EXPECT_TRUE(saved.contains(description));

    // An existing link counts as success even for another target, and its bytes must stay
    // unchanged.
    EXPECT_TRUE(
        os::createDesktopShortcut(dir.filePath(QStringLiteral("other.exe")), title, folder));
    EXPECT_EQ(testsupport::readFileBytes(link), saved);

    // A backslash would turn the title into a path, and an empty title would leave only the
    // extension. Both are refused, and the listing below shows that neither left a file behind.
    EXPECT_FALSE(os::createDesktopShortcut(target, QStringLiteral("a\\b"), folder));
    EXPECT_FALSE(os::createDesktopShortcut(target, QString(), folder));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{title + QStringLiteral(".lnk")});
}

TEST(Win32Folders, EndInABackslashAndExist) {
    const QString temp = os::tempFolder();
    const QString desktop = os::desktopFolder();
    for (const QString& folder : {temp, desktop}) {
        SCOPED_TRACE(folder.toStdString());
        // With the trailing backslash a file name can be appended directly.
        EXPECT_TRUE(folder.endsWith(QLatin1Char('\\')));
        EXPECT_FALSE(folder.contains(QLatin1Char('/')));
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    // The two paths may differ in slashes and ending, so their canonical forms are compared.
    EXPECT_EQ(QFileInfo(temp).canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());

    // For the state folder only the path is checked, not that the folder exists; its parent must
    // exist.
    const QString state = os::stateFolder(QStringLiteral("game-launcher"));
    EXPECT_TRUE(state.endsWith(QStringLiteral("\\game-launcher\\")));
    const QString localData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Appending "/.." and cleaning the path drops the last folder, which leaves the parent to
    // compare with the local data location.
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(state) + QStringLiteral("/..")),
              QDir::cleanPath(localData));
    EXPECT_TRUE(QFileInfo(localData).isDir());
}

namespace {

// Each test gets a fixture of its own and with it a fresh random key, so runs cannot see each
// other's values. TearDown removes only that key, not the shared LauncherTests key above it.
class Win32RegistryRecord : public ::testing::Test {
protected:
    static QString testsRoot() {
        return QStringLiteral("HKEY_CURRENT_USER\\Software\\LauncherTests");
    }

    void TearDown() override { QSettings(testsRoot(), QSettings::NativeFormat).remove(m_name); }

    // Must stay declared before m_store, which is built from it. The Id128 form has no braces or
    // hyphens, only hex digits.
    const QString m_name = QUuid::createUuid().toString(QUuid::Id128);
    const QString m_store = testsRoot() + QLatin1Char('\\') + m_name;
    // Starts with a backslash, so it can be appended to a store path as it is.
    const QString m_key = QStringLiteral("\\SOFTWARE\\ZEDodezo\\ExePath");
};

} // namespace

TEST_F(Win32RegistryRecord, ReadsBackWhatItWroteAndNothingElse) {
    os::RegistryRecord record(m_store);
    // A path ending in a backslash, a value with blanks at both ends and Chinese text, and an
    // empty value: each must come back unaltered.
    const struct {
        QString name;
        QString value;
    } values[] = {
        {QStringLiteral("Path7"), QStringLiteral("C:\\Games\\GameClient7\\")},
        {QStringLiteral("Path8"), QStringLiteral(" D:\\游戏 客户端\\ ")},
        {QStringLiteral("Path9"), QString()},
    };
    for (const auto& v : values)
        ASSERT_TRUE(record.write(m_key, v.name, v.value)) << v.name.toStdString();
    // A second write under the same name replaces the first value.
    ASSERT_TRUE(record.write(m_key, QStringLiteral("Path7"), QStringLiteral("E:\\Moved\\")));

    // A second object does the reading, so the values must have come from the store and not from
    // the writer's memory.
    const os::RegistryRecord reader(m_store);
    EXPECT_EQ(reader.read(m_key, QStringLiteral("Path7")), QStringLiteral("E:\\Moved\\"));
    EXPECT_EQ(reader.read(m_key, QStringLiteral("Path8")), values[1].value);
    // A stored empty value is an empty string, while a name never written is nullopt; callers can
    // tell the two apart.
    EXPECT_EQ(reader.read(m_key, QStringLiteral("Path9")), QString());
    EXPECT_EQ(reader.read(m_key, QStringLiteral("Path3")), std::nullopt);
    EXPECT_EQ(reader.read(QStringLiteral("\\SOFTWARE\\Missing"), QStringLiteral("Path7")),
              std::nullopt);

    // The values are in the registry itself, as strings, under the key path.
    QSettings registry(m_store + QStringLiteral("\\SOFTWARE\\ZEDodezo\\ExePath"),
                       QSettings::NativeFormat);
    EXPECT_EQ(registry.value(QStringLiteral("Path8")).toString(), values[1].value);
    // An integer is stored as a number, not a string, and read must treat it as absent. The sync
    // makes sure it has reached the registry before the reader looks.
    registry.setValue(QStringLiteral("Number"), 5);
    registry.sync();
    EXPECT_EQ(reader.read(m_key, QStringLiteral("Number")), std::nullopt);
}

// Earlier launchers, 32-bit programs, kept the record machine-wide.
TEST_F(Win32RegistryRecord, ReadsTheMachineWideRecordOfEarlierLaunchers) {
    const QString machine = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\LauncherTests");
    // Set up before the first write, so the machine-wide keys are removed however the test ends.
    // The 32-bit and 64-bit views are separate places under this root, hence one removal for each.
    const auto removeMachineKeys = qScopeGuard([&] {
        for (const auto format : {QSettings::Registry32Format, QSettings::Registry64Format})
            QSettings(machine, format).remove(m_name);
    });
    // The same path as m_store with only the root key changed, which is where readEarlier is
    // expected to look.
    const QString keyPath = machine + QLatin1Char('\\') + m_name + m_key;
    // Each temporary QSettings writes its value out when it is destroyed at the end of the
    // statement, before the record is read.
    QSettings(keyPath, QSettings::Registry32Format)
        .setValue(QStringLiteral("Path7"), QStringLiteral("C:\\Old\\"));
    QSettings(keyPath, QSettings::Registry64Format)
        .setValue(QStringLiteral("Path8"), QStringLiteral("D:\\Other\\"));

    const os::RegistryRecord record(m_store);
    // read stays within the user's store; only readEarlier goes to the machine-wide keys, where it
    // finds values of either view.
    EXPECT_EQ(record.read(m_key, QStringLiteral("Path7")), std::nullopt);
    EXPECT_EQ(record.readEarlier(m_key, QStringLiteral("Path7")), QStringLiteral("C:\\Old\\"));
    EXPECT_EQ(record.readEarlier(m_key, QStringLiteral("Path8")), QStringLiteral("D:\\Other\\"));
    EXPECT_EQ(record.readEarlier(m_key, QStringLiteral("Path9")), std::nullopt);
    // A store that names a file has no earlier place.
    QTemporaryDir dir;
    const os::RegistryRecord file(dir.filePath(QStringLiteral("registry.ini")));
    EXPECT_EQ(file.readEarlier(m_key, QStringLiteral("Path7")), std::nullopt);
}

TEST(Win32RegistryRecordStore, IsTheUsersRegistryUnlessAFileIsNamed) {
    EXPECT_EQ(os::RegistryRecord::defaultStorePath(), QStringLiteral("HKEY_CURRENT_USER"));
    QTemporaryDir dir;
    // The config folder does not exist yet, so write has to create it along with the file.
    const QString file = dir.filePath(QStringLiteral("config/registry.ini"));
    os::RegistryRecord record(file);
    ASSERT_TRUE(record.write(QStringLiteral("\\SOFTWARE\\ZEDodezo\\ExePath"),
                             QStringLiteral("Path1"), QStringLiteral("C:\\Game\\")));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(record.read(QStringLiteral("\\SOFTWARE\\ZEDodezo\\ExePath"), QStringLiteral("Path1")),
              QStringLiteral("C:\\Game\\"));
}

TEST(Win32SharedReadFile, ReadsWhileAnotherHandleWritesAndDeletes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.bin"));
    ASSERT_TRUE(testsupport::writeFileBytes(path, "hello"));
    {
        // The inner block closes this handle before the last check: Windows may keep a deleted
        // file's name until its last handle is closed.
        os::SharedReadFile file;
        ASSERT_TRUE(file.open(path)) << file.errorString().toStdString();
        char first[3] = {};
        // Moves the sequential position to 3, which the later readNext continues from.
        EXPECT_EQ(file.readNext(first, 3), 3);

        QFile writer(path);
        ASSERT_TRUE(writer.open(QIODevice::Append));
        ASSERT_EQ(writer.write(" world"), 6);
        // Closing flushes QFile's buffer; before that the added bytes might not show in the size.
        writer.close();
        EXPECT_EQ(file.size(), 11);
        EXPECT_EQ(file.readAt(0, 11), QByteArray("hello world"));
        // Bytes 6 to 11 are asked for, but the file ends after byte 10. A positioned read gives
        // the full length or nothing.
        EXPECT_EQ(file.readAt(6, 6), std::nullopt);

        // Positioned reads leave the sequential position where it was.
        char rest[16] = {};
        // 11 bytes less the 3 already read leaves 8, fewer than the buffer holds; the next call
        // answers 0 for the end of the file.
        EXPECT_EQ(file.readNext(rest, sizeof rest), 8);
        EXPECT_EQ(QByteArray(rest, 8), "lo world");
        EXPECT_EQ(file.readNext(rest, sizeof rest), 0);

        // Deleting must succeed while the file is open for reading, and the open handle must still
        // give the content.
        ASSERT_TRUE(QFile::remove(path));
        EXPECT_EQ(file.readAt(6, 5), QByteArray("world"));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(Win32SharedReadFile, ReadsBeyondFourGigabytesAndRefusesFolders) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.bin"));
    // Just past 2^32: an offset cut to 32 bits would become 16. The gap left by the seek reads as
    // zeros, so such a read would return zeros instead of "tail", as the check at 16 confirms.
    const qint64 far = (qint64{1} << 32) + 16;
    {
        QFile sparse(path);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.seek(far));
        ASSERT_EQ(sparse.write("tail"), 4);
    }
    os::SharedReadFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.size(), far + 4);
    EXPECT_EQ(file.readAt(far, 4), QByteArray("tail"));
    EXPECT_EQ(file.readAt(16, 4), QByteArray(4, '\0'));

    os::SharedReadFile folder;
    // Opening a folder fails with a fixed text; for a missing file only some message is required.
    EXPECT_FALSE(folder.open(dir.path()));
    EXPECT_EQ(folder.errorString(), QStringLiteral("is a folder"));
    EXPECT_FALSE(folder.open(dir.filePath(QStringLiteral("missing.bin"))));
    EXPECT_FALSE(folder.errorString().isEmpty());
}

// The two children below run as separate processes of this test program.
TEST(Win32ChildProcess, DISABLED_WritesItsArgumentsToItsWorkingFolder) {
    const QStringList all = QCoreApplication::arguments();
    // The test options come before "--"; only what follows is what the parent wants to see again.
    const qsizetype marker = all.indexOf(QStringLiteral("--"));
    ASSERT_GE(marker, 0);
    const QJsonObject record{
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
        {QStringLiteral("arguments"), QJsonArray::fromStringList(all.mid(marker + 1))},
    };
    ASSERT_TRUE(testsupport::writeFileBytes(kChildRecord, QJsonDocument(record).toJson()));
}

TEST(Win32ChildProcess, DISABLED_RunsUntilItsInputCloses) {
    // Blocks until the parent closes the pipe, so the parent decides when this process ends.
    while (std::fgetc(stdin) != EOF) {
    }
}

TEST(Win32ProcessStart, PassesEveryArgumentAsItIsInTheWorkingFolder) {
    QTemporaryDir dir;
    // A program path and a folder with blanks and Chinese characters.
    const QString folder = dir.filePath(QStringLiteral("work folder 游戏"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = dir.filePath(QStringLiteral("game client 客户端.exe"));
    // A copy of this test program, so that the started path itself contains blanks and Chinese
    // characters.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    // Each one strains the quoting of a Windows command line. An empty argument vanishes unless
    // quoted, a blank or tab splits an unquoted one, and a backslash before the closing quote
    // would escape that quote unless doubled.
    const QStringList arguments = {
        QStringLiteral("plain"),
        QStringLiteral("two words"),
        QString(),
        QStringLiteral("quote\"inside"),
        QStringLiteral("trailing\\"),
        QStringLiteral("back\\\\\"slashes"),
        QStringLiteral("\\\\server\\share folder\\"),
        QStringLiteral("tab\there"),
        QStringLiteral("游戏 登陆器"),
    };

    ASSERT_EQ(
        os::startProcess(program,
                         childArguments(QStringLiteral("WritesItsArgumentsToItsWorkingFolder")) +
                             QStringList{QStringLiteral("--")} + arguments,
                         folder),
        0);

    // The record is complete once it parses.
    const QString written = QDir(folder).filePath(kChildRecord);
    // While the file is missing or half written, parsing gives an empty object and the wait goes
    // on.
    QJsonObject record;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            record = QJsonDocument::fromJson(testsupport::readFileBytes(written)).object();
            return !record.isEmpty();
        },
        kChildTimeoutMs));
    QStringList received;
    for (const auto& value : record.value(QStringLiteral("arguments")).toArray())
        received.append(value.toString());
    EXPECT_EQ(received, arguments);
    // Waiting for the child to end also lets the temporary folder be removed, since Windows does
    // not delete the program file of a running process.
    const qint64 pid = record.value(QStringLiteral("pid")).toInteger();
    EXPECT_TRUE(testsupport::waitUntil([&] { return os::processHasEnded(pid); }, kChildTimeoutMs));
}

// The system error is the return value itself, where a successful start gives 0.
TEST(Win32ProcessStart, AnswersTheSystemErrorForAMissingProgram) {
    QTemporaryDir dir;
    // ERROR_FILE_NOT_FOUND: a program path with blanks is not cut at the first blank.
    EXPECT_EQ(os::startProcess(dir.filePath(QStringLiteral("no such.exe")), QString(), dir.path()),
              2);
}

TEST(Win32ProcessStart, TellsARunningProcessFromAnEndedOne) {
    EXPECT_FALSE(os::processHasEnded(QCoreApplication::applicationPid()));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                childArguments(QStringLiteral("RunsUntilItsInputCloses")));
    ASSERT_TRUE(child.waitForStarted());
    // Kept now because QProcess reports 0 as the id once the child has finished.
    const qint64 pid = child.processId();
    // No race here: the child cannot end before its input is closed on the next line.
    EXPECT_FALSE(os::processHasEnded(pid));
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(kChildTimeoutMs));
    EXPECT_TRUE(os::processHasEnded(pid));
}

TEST(Win32SecureRandom, GivesDistinctNonZeroBuffers) {
    EXPECT_TRUE(os::randomBytes(0).isEmpty());
    const QByteArray first = os::randomBytes(32);
    const QByteArray second = os::randomBytes(32);
    ASSERT_EQ(first.size(), 32);
    ASSERT_EQ(second.size(), 32);
    // Two equal 32-byte results by chance are out of the question, so equality would mean a
    // repeated or unfilled buffer.
    EXPECT_NE(first, second);
    EXPECT_NE(first, QByteArray(32, '\0'));
    // A part left unfilled would stay zero.
    const QByteArray large = os::randomBytes(1 << 16);
    ASSERT_EQ(large.size(), 1 << 16);
    // Random data has about 65536 / 256 = 256 zero bytes; the limit is four times that, so chance
    // does not reach it but an unfilled stretch of 1024 bytes does.
    EXPECT_LT(large.count('\0'), 1024);
}

TEST(Win32DeviceInfo, DescribesThisMachine) {
    const QString name = os::computerName();
    EXPECT_FALSE(name.isEmpty());
    // 15 characters is the limit of a NetBIOS computer name. The host name can be longer and
    // differ in case, so only its first name.size() characters are compared, ignoring case.
    EXPECT_LE(name.size(), 15);
    EXPECT_EQ(name.compare(QSysInfo::machineHostName().left(name.size()), Qt::CaseInsensitive), 0)
        << name.toStdString();
    EXPECT_TRUE(os::IsWindows64());
    // SSE3, which every x86-64 processor that runs this build has.
    EXPECT_TRUE(os::processorFeatureFlags() & 1);
}

TEST(Win32Drives, NameTheSystemDriveAndTellFixedDrives) {
    // Wine's system folder is on C:, like nearly every Windows machine's.
    EXPECT_EQ(os::systemDrive(), QStringLiteral("c:"));
    EXPECT_TRUE(os::isFixedDrive(QStringLiteral("C:/")));
    // Relies on no drive Q: being set up on the machine that runs the tests.
    EXPECT_FALSE(os::isFixedDrive(QStringLiteral("Q:/")));
}
