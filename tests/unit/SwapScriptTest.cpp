#include "update/SwapScript.h"

#include "support/Files.h"
#include "support/Wait.h"
#include "update/WriteSwapScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using testsupport::readFileBytes;
using testsupport::waitUntil;
using testsupport::writeFileBytes;
using update::SwapScriptContext;
using update::SwapScriptInputs;

namespace {

SwapScriptContext windowsContext() {
    return {QStringLiteral("C:\\Users\\P\\Temp\\"), 0, QStringLiteral("C:\\Logs\\swap.log")};
}

// A launcher and one library unpacked from an archive.
SwapScriptInputs archiveInputs() {
    const QString extract = QStringLiteral("C:\\Users\\P\\Temp\\0A1B\\");
    return {QStringLiteral("C:\\G\\old.exe"),
            QStringLiteral("C:\\G\\old.exe"),
            QStringLiteral("C:\\G\\new.exe"),
            {QStringLiteral("C:\\G\\new.exe"), QStringLiteral("C:\\G\\lib\\a.dll")},
            {extract + QStringLiteral("new.exe"), extract + QStringLiteral("lib\\a.dll")},
            extract};
}

QStringList scriptLines(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << "the last line ends with CR LF";
    return lines;
}

} // namespace

TEST(SwapScriptTest, WindowsScriptHasTheBlocksInOrderWithBoundedRetries) {
    const auto text = update::windowsSwapScript(archiveInputs(), windowsContext());
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    EXPECT_FALSE(text->contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
    const QStringList expected{
        QStringLiteral("set SwapTries=0"),
        QStringLiteral(":DelMySelf"),
        QStringLiteral("del \"C:\\G\\old.exe\""),
        QStringLiteral("if exist \"C:\\G\\old.exe\" call :SwapRetry \"C:\\G\\old.exe\""),
        QStringLiteral("if exist \"C:\\G\\old.exe\" goto DelMySelf"),
        QStringLiteral(":DelMyOldExe"),
        QStringLiteral("del \"C:\\G\\old.exe\""),
        QStringLiteral("if exist \"C:\\G\\old.exe\" call :SwapRetry \"C:\\G\\old.exe\""),
        QStringLiteral("if exist \"C:\\G\\old.exe\" goto DelMyOldExe"),
        QStringLiteral(":DeleteDest0"),
        QStringLiteral("del \"C:\\G\\new.exe\""),
        QStringLiteral("if exist \"C:\\G\\new.exe\" call :SwapRetry \"C:\\G\\new.exe\""),
        QStringLiteral("if exist \"C:\\G\\new.exe\" goto DeleteDest0"),
        QStringLiteral(":DeleteDest1"),
        QStringLiteral("del \"C:\\G\\lib\\a.dll\""),
        QStringLiteral("if exist \"C:\\G\\lib\\a.dll\" call :SwapRetry \"C:\\G\\lib\\a.dll\""),
        QStringLiteral("if exist \"C:\\G\\lib\\a.dll\" goto DeleteDest1"),
        QStringLiteral(":moveFile0"),
        QStringLiteral("move \"C:\\Users\\P\\Temp\\0A1B\\new.exe\" \"C:\\G\\new.exe\""),
        QStringLiteral("if exist \"C:\\Users\\P\\Temp\\0A1B\\new.exe\" call :SwapRetry "
                       "\"C:\\Users\\P\\Temp\\0A1B\\new.exe\""),
        QStringLiteral("if exist \"C:\\Users\\P\\Temp\\0A1B\\new.exe\" goto moveFile0"),
        QStringLiteral(":moveFile1"),
        QStringLiteral("move \"C:\\Users\\P\\Temp\\0A1B\\lib\\a.dll\" \"C:\\G\\lib\\a.dll\""),
        QStringLiteral("if exist \"C:\\Users\\P\\Temp\\0A1B\\lib\\a.dll\" call :SwapRetry "
                       "\"C:\\Users\\P\\Temp\\0A1B\\lib\\a.dll\""),
        QStringLiteral("if exist \"C:\\Users\\P\\Temp\\0A1B\\lib\\a.dll\" goto moveFile1"),
        QStringLiteral("rd/s/q \"C:\\Users\\P\\Temp\\0A1B\\\""),
        QStringLiteral("\"C:\\G\\new.exe\""),
        QStringLiteral("del %0"),
        QStringLiteral(":SwapRetry"),
        QStringLiteral("set /a SwapTries+=1"),
        QStringLiteral("if %SwapTries% GEQ 60 goto SwapGiveUp"),
        QStringLiteral("ping -n 2 127.0.0.1 >nul"),
        QStringLiteral("goto :eof"),
        QStringLiteral(":SwapGiveUp"),
        QStringLiteral("echo %date% %time% 登陆器更新失败，无法替换 %1 >> \"C:\\Logs\\swap.log\""),
        QStringLiteral("del \"%~f0\" & exit"),
    };
    EXPECT_EQ(scriptLines(*text), expected);
}

// Which optional blocks a script carries follows its inputs.
TEST(SwapScriptTest, OptionalBlocksFollowTheInputs) {
    struct Case {
        const char* name;
        SwapScriptInputs inputs;
        bool deletesRunning, deletesOld, removesFolder;
    };
    const QString temp = windowsContext().tempFolder;
    SwapScriptInputs plain{QStringLiteral("C:\\G\\a.exe"),   QStringLiteral("C:\\G\\a.exe"),
                           QStringLiteral("C:\\G\\a.exe"),   {QStringLiteral("C:\\G\\a.exe")},
                           {temp + QStringLiteral("X.tmp")}, temp};
    SwapScriptInputs folderWithoutDelimiter = plain;
    folderWithoutDelimiter.extractFolder.chop(1);
    SwapScriptInputs noRunningNoOld = archiveInputs();
    noRunningNoOld.runningFile.clear();
    noRunningNoOld.oldFile.clear();
    SwapScriptInputs nothingUnpacked = archiveInputs();
    nothingUnpacked.extractFolder.clear();
    const Case cases[] = {
        {"download in the temporary folder", plain, true, true, false},
        {"temporary folder written without its delimiter", folderWithoutDelimiter, true, true,
         false},
        {"no running or old file", noRunningNoOld, false, false, true},
        {"no unpacking folder", nothingUnpacked, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto windows = update::windowsSwapScript(c.inputs, windowsContext());
        ASSERT_TRUE(windows.ok()) << windows.error().toStdString();
        const QStringList lines = scriptLines(*windows);
        EXPECT_EQ(lines.contains(QStringLiteral(":DelMySelf")), c.deletesRunning);
        EXPECT_EQ(lines.contains(QStringLiteral(":DelMyOldExe")), c.deletesOld);
        EXPECT_EQ(windows->contains(QStringLiteral("rd/s/q")), c.removesFolder);
        EXPECT_EQ(lines.at(lines.indexOf(QStringLiteral("del %0")) - 1),
                  QLatin1Char('"') + c.inputs.newLauncher + QLatin1Char('"'));

        SwapScriptContext posixContext = windowsContext();
        posixContext.tempFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        SwapScriptInputs posixInputs = c.inputs;
        posixInputs.extractFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const auto posix = update::posixSwapScript(posixInputs, posixContext);
        ASSERT_TRUE(posix.ok()) << posix.error().toStdString();
        EXPECT_EQ(posix->contains(QStringLiteral("rm -rf ")), c.removesFolder);
        EXPECT_EQ(posix->contains(QStringLiteral("remove '%1'").arg(c.inputs.runningFile)),
                  c.deletesRunning);
    }
}

TEST(SwapScriptTest, RefusesNamesThatCouldChangeACommand) {
    const QString bad[] = {
        QStringLiteral("a\"b.exe"), QStringLiteral("a'b.exe"),  QStringLiteral("100%.exe"),
        QStringLiteral("a!b.exe"),  QStringLiteral("a&b.exe"),  QStringLiteral("a|b.exe"),
        QStringLiteral("a<b.exe"),  QStringLiteral("a>b.exe"),  QStringLiteral("a^b.exe"),
        QStringLiteral("a\nb.exe"), QStringLiteral("a\rb.exe"), QStringLiteral("a\tb.exe"),
    };
    using Field = std::function<void(SwapScriptInputs&, SwapScriptContext&, const QString&)>;
    const std::pair<const char*, Field> fields[] = {
        {"running file", [](auto& in, auto&, const QString& n) { in.runningFile = n; }},
        {"new launcher", [](auto& in, auto&, const QString& n) { in.newLauncher = n; }},
        {"destination", [](auto& in, auto&, const QString& n) { in.destinations[1] = n; }},
        {"source", [](auto& in, auto&, const QString& n) { in.sources[0] = n; }},
        {"extract folder", [](auto& in, auto&, const QString& n) { in.extractFolder = n; }},
        {"give-up log", [](auto&, auto& context, const QString& n) { context.giveUpLog = n; }},
    };
    for (const auto& [fieldName, set] : fields)
        for (const QString& name : bad) {
            SCOPED_TRACE(std::string(fieldName) + ": " + name.toStdString());
            SwapScriptInputs inputs = archiveInputs();
            SwapScriptContext context = windowsContext();
            set(inputs, context, QStringLiteral("C:\\G\\") + name);
            EXPECT_FALSE(update::windowsSwapScript(inputs, context).ok());
            EXPECT_FALSE(update::posixSwapScript(inputs, context).ok());
        }

    SwapScriptInputs uneven = archiveInputs();
    uneven.sources.removeLast();
    EXPECT_FALSE(update::windowsSwapScript(uneven, windowsContext()).ok());
    EXPECT_FALSE(update::posixSwapScript(uneven, windowsContext()).ok());

    // Spaces, brackets and non-ASCII names are ordinary file names.
    SwapScriptInputs ordinary = archiveInputs();
    ordinary.newLauncher = QStringLiteral("C:\\Program Files (x86)\\游戏\\新 登陆器.exe");
    EXPECT_TRUE(update::windowsSwapScript(ordinary, windowsContext()).ok());
    EXPECT_TRUE(update::posixSwapScript(ordinary, windowsContext()).ok());
}

#ifndef Q_OS_WIN
namespace {

// A launcher folder, a temporary folder with an unpacked archive in it, and a
// process standing in for the running launcher.
class PosixSwapRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        home = root.filePath(QStringLiteral("launcher folder")) + QLatin1Char('/');
        temp = root.filePath(QStringLiteral("tmp")) + QLatin1Char('/');
        extract = temp + QStringLiteral("0A1B2C/");
        marker = root.filePath(QStringLiteral("started"));
        ASSERT_TRUE(writeFileBytes(home + QStringLiteral("old launcher"), "old program"));
        ASSERT_TRUE(writeFileBytes(home + QStringLiteral("data.bin"), "old data"));
        // Written as a plain file, as a download is: the script makes it executable.
        // Its marker is renamed into place, so the test never reads it half written.
        ASSERT_TRUE(writeFileBytes(extract + QStringLiteral("new launcher"),
                                   "#!/bin/sh\npwd > '" + QFile::encodeName(marker) +
                                       ".part' && mv '" + QFile::encodeName(marker) + ".part' '" +
                                       QFile::encodeName(marker) + "'\n"));
        ASSERT_TRUE(writeFileBytes(extract + QStringLiteral("lib/data.bin"), "new data"));

        running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(running.waitForStarted());
    }
    void TearDown() override {
        running.kill();
        running.waitForFinished();
    }

    SwapScriptInputs inputs() const {
        return {
            home + QStringLiteral("old launcher"),
            home + QStringLiteral("old launcher"),
            home + QStringLiteral("new launcher"),
            {home + QStringLiteral("new launcher"), home + QStringLiteral("lib/data.bin")},
            {extract + QStringLiteral("new launcher"), extract + QStringLiteral("lib/data.bin")},
            extract};
    }
    SwapScriptContext context() const {
        return {temp, running.processId(), root.filePath(QStringLiteral("logs/swap.log"))};
    }

    QTemporaryDir root;
    QString home, temp, extract, marker;
    QProcess running;
};

} // namespace

TEST_F(PosixSwapRunTest, WaitsForTheLauncherThenSwapsAndStartsTheNewOne) {
    const auto script = update::WriteSwapScript(inputs(), context(), home);
    ASSERT_TRUE(script.ok()) << script.error().toStdString();
    EXPECT_TRUE(script->startsWith(temp) && script->endsWith(QStringLiteral(".sh")));

    // While the launcher runs, nothing is touched.
    QThread::msleep(1500);
    EXPECT_EQ(readFileBytes(home + QStringLiteral("old launcher")), "old program");
    EXPECT_TRUE(QFileInfo::exists(*script));
    EXPECT_FALSE(QFileInfo::exists(marker));

    running.kill();
    running.waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(marker); }, 15000))
        << "the new launcher was not started";
    EXPECT_EQ(readFileBytes(marker).trimmed(), QFile::encodeName(QDir(home).absolutePath()));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(*script); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("old launcher")));
    EXPECT_EQ(readFileBytes(home + QStringLiteral("lib/data.bin")), "new data");
    EXPECT_EQ(readFileBytes(home + QStringLiteral("data.bin")), "old data");
    EXPECT_FALSE(QFileInfo::exists(extract));
    EXPECT_TRUE(QFileInfo::exists(temp)) << "only the unpacking folder goes";
    EXPECT_FALSE(QFileInfo::exists(context().giveUpLog));
}

TEST_F(PosixSwapRunTest, GivesUpWithALogLineWhenAFileCannotBeMoved) {
    SwapScriptInputs missingSource = inputs();
    missingSource.sources[1] = extract + QStringLiteral("lib/missing.bin");
    SwapScriptContext quick = context();
    quick.tries = 2;
    running.kill();
    running.waitForFinished();

    const auto script = update::WriteSwapScript(missingSource, quick, home);
    ASSERT_TRUE(script.ok()) << script.error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(*script); }, 15000));
    const QString log = QString::fromUtf8(readFileBytes(quick.giveUpLog));
    EXPECT_TRUE(log.contains(QStringLiteral("登陆器更新失败")) &&
                log.contains(home + QStringLiteral("lib/data.bin")))
        << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker)) << "a swap that gave up starts nothing";
}

TEST_F(PosixSwapRunTest, WritesNothingForAnUnsafeName) {
    SwapScriptInputs unsafe = inputs();
    unsafe.newLauncher = home + QStringLiteral("$(touch pwned)'x");
    const auto script = update::WriteSwapScript(unsafe, context(), home);
    EXPECT_FALSE(script.ok());
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("*.sh")}).isEmpty());
}
#endif
