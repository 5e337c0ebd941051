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
using update::ScriptForm;
using update::SwapScriptContext;
using update::SwapScriptInputs;

namespace {

// It has the 32 hexadecimal digits the script builders accept as a build. A failed start writes it
// to the .failed file, where the tests look for it again.
const QString kBuild = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// The process id of 0 names no process to wait for. The number of tries is left at its default,
// which shows up as the 60 in the expected batch lines.
SwapScriptContext windowsContext() {
    return {QStringLiteral("C:\\Users\\P\\Temp\\"), 0, QStringLiteral("C:\\Logs\\swap.log")};
}

// The running launcher `old` replaced by `fresh` and one library, both
// unpacked from an archive into `extract`.
SwapScriptInputs selfUpdateInputs(const QString& home, const QString& extract, const QString& old,
                                  const QString& fresh, const QString& library) {
    // The values are given by position, so their order must follow the members of
    // SwapScriptInputs. The running file and the old file are the same path here. Destinations and
    // sources are paired by index: the launcher is pair 0 and the library is pair 1.
    return {home + old,
            home + old,
            home + fresh,
            {home + fresh, home + library},
            {extract + fresh, extract + library},
            extract,
            kBuild};
}

SwapScriptInputs archiveInputs() {
    return selfUpdateInputs(QStringLiteral("C:\\G\\"), QStringLiteral("C:\\Users\\P\\Temp\\0A1B\\"),
                            QStringLiteral("old.exe"), QStringLiteral("new.exe"),
                            QStringLiteral("lib\\a.dll"));
}

SwapScriptInputs relocationInputs() {
    // The old file, the file lists, the unpacking folder and the build stay empty, which makes
    // this a relocation: the copy is already at its new place and nothing has to be moved in.
    SwapScriptInputs inputs;
    inputs.runningFile = QStringLiteral("C:\\G\\launcher.exe");
    inputs.newLauncher = QStringLiteral("D:\\Vokm2\\launcher.exe");
    return inputs;
}

QStringList scriptLines(const QString& text) {
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty string. That empty piece proves the final
    // line is terminated, and it is taken off so that callers compare real lines only.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << "the last line ends with CR LF";
    return lines;
}

// One step retried a second apart, with what the script does when it gives up.
QStringList retried(const QString& label, const QString& action, const QString& done,
                    const QString& message, const QString& onFailure) {
    // The action runs first and its result is tested afterwards, so a step whose work is already
    // done passes on the first round. SwapTries is not reset here: all steps before Restore draw
    // on one budget of 60 waits. A step that runs out logs its message and jumps to onFailure, so
    // the label given there decides how much gets undone.
    return {QLatin1Char(':') + label,
            action,
            QStringLiteral("if %1 goto %2Done").arg(done, label),
            QStringLiteral("call :SwapWait"),
            QStringLiteral("if %SwapTries% GEQ 60 goto %1Failed").arg(label),
            QStringLiteral("goto ") + label,
            QLatin1Char(':') + label + QStringLiteral("Failed"),
            QStringLiteral(">>\"C:\\Logs\\swap.log\" echo %date% %time% ") + message,
            QStringLiteral("goto ") + onFailure,
            QLatin1Char(':') + label + QStringLiteral("Done")};
}

} // namespace

// The batch form keeps the running launcher as new.exe.previous until the new
// one is in place and has started once, and ends by starting a launcher
// whatever happened: the new one, or the previous one put back.
TEST(SwapScriptTest, WindowsSelfUpdateKeepsThePreviousLauncherUntilTheNewOneHasStarted) {
    const auto text = update::windowsSwapScript(archiveInputs(), windowsContext());
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    // A line feed without a carriage return before it would also spoil scriptLines, which splits
    // on the pair.
    EXPECT_FALSE(text->contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
    const QString old = QStringLiteral("\"C:\\G\\old.exe\"");
    const QString previous = QStringLiteral("\"C:\\G\\new.exe.previous\"");
    const QString newExe = QStringLiteral("\"C:\\G\\new.exe\"");
    const QString dll = QStringLiteral("\"C:\\G\\lib\\a.dll\"");
    const QString unpackedExe = QStringLiteral("\"C:\\Users\\P\\Temp\\0A1B\\new.exe\"");
    const QString unpackedDll = QStringLiteral("\"C:\\Users\\P\\Temp\\0A1B\\lib\\a.dll\"");
    const QString replace = QStringLiteral("登陆器更新失败，无法替换 ");
    // Delayed expansion is switched off because cmd would otherwise treat "!" in a file name as
    // the start of a variable.
    QStringList expected{QStringLiteral("@echo off"),
                         QStringLiteral("setlocal DisableDelayedExpansion"),
                         QStringLiteral("set SwapTries=0")};
    // The old launcher is copied, not moved, since it may still be running at this point. "not
    // errorlevel 1" holds when copy returned 0. Nothing has been changed yet if this step gives
    // up, so the script can go straight to StartOld.
    expected += retried(
        QStringLiteral("KeepOld"), QStringLiteral("copy /b /y %1 %2 >nul").arg(old, previous),
        QStringLiteral("not errorlevel 1"), QStringLiteral("登陆器更新失败，无法保留 ") + old,
        QStringLiteral("StartOld"));
    // Windows refuses to delete the file of a running program, so repeating this del is how the
    // batch form waits for the launcher to end. If it never ends, the old file is still there and
    // only the copy has to go, hence DropPrevious.
    expected +=
        retried(QStringLiteral("DelMySelf"), QStringLiteral("del ") + old,
                QStringLiteral("not exist ") + old, replace + old, QStringLiteral("DropPrevious"));
    // The old file equals the running file in these inputs, so DelMySelf has already removed it
    // and this step passes at once. From here on the old launcher exists only as the .previous
    // copy, so each later failure must go to Restore.
    expected +=
        retried(QStringLiteral("DelMyOldExe"), QStringLiteral("del ") + old,
                QStringLiteral("not exist ") + old, replace + old, QStringLiteral("Restore"));
    expected +=
        retried(QStringLiteral("DeleteDest0"), QStringLiteral("del ") + newExe,
                QStringLiteral("not exist ") + newExe, replace + newExe, QStringLiteral("Restore"));
    expected +=
        retried(QStringLiteral("DeleteDest1"), QStringLiteral("del ") + dll,
                QStringLiteral("not exist ") + dll, replace + dll, QStringLiteral("Restore"));
    // Both halves of the condition matter: the source must be gone and the destination present.
    // With a source that was missing from the start, the first half alone would pass and leave no
    // file at the destination.
    expected += retried(QStringLiteral("moveFile0"),
                        QStringLiteral("move /y %1 %2").arg(unpackedExe, newExe),
                        QStringLiteral("not exist %1 if exist %2").arg(unpackedExe, newExe),
                        replace + newExe, QStringLiteral("Restore"));
    expected +=
        retried(QStringLiteral("moveFile1"), QStringLiteral("move /y %1 %2").arg(unpackedDll, dll),
                QStringLiteral("not exist %1 if exist %2").arg(unpackedDll, dll), replace + dll,
                QStringLiteral("Restore"));
    // The empty quotes after start are the window title; without them cmd would take the quoted
    // path as the title. /wait lets the script read the exit status, which is saved at once
    // because later commands change errorlevel. A missing .previous file means the new launcher
    // finished its check. The redirection comes first on the .failed line, since a digit directly
    // before ">" would be read as a handle number. DropPrevious runs on into StartOld. Restore
    // resets SwapTries because the failed step may have used up the whole budget.
    expected << QStringLiteral("rd/s/q \"C:\\Users\\P\\Temp\\0A1B\\\"")
             << QStringLiteral("start \"\" /normal /wait ") + newExe
             << QStringLiteral("set SwapStatus=%errorlevel%")
             << QStringLiteral("if %SwapStatus% EQU 0 goto SwapDone")
             << QStringLiteral("if not exist %1 goto SwapDone").arg(previous)
             << QStringLiteral(">\"C:\\G\\old.exe.failed\" echo %1 %SwapStatus%").arg(kBuild)
             << QStringLiteral("goto Restore") << QStringLiteral(":DropPrevious")
             << QStringLiteral("del ") + previous << QStringLiteral(":StartOld")
             << QStringLiteral("start \"\" /normal ") + old << QStringLiteral("goto SwapDone")
             << QStringLiteral(":Restore") << QStringLiteral("set SwapTries=0");
    // Moving the copy back under the old name brings back the launcher and removes the .previous
    // file in one step. If even that fails, RestoreFailed starts the new launcher, provided its
    // file exists.
    expected +=
        retried(QStringLiteral("RestoreOld"), QStringLiteral("move /y %1 %2").arg(previous, old),
                QStringLiteral("not exist %1 if exist %2").arg(previous, old),
                QStringLiteral("登陆器更新失败，无法恢复 ") + old, QStringLiteral("RestoreFailed"));
    // The del of the script and the exit share one line because cmd reads a batch file as it goes
    // and would find nothing to read after the deletion. SwapWait stands behind that line, so it
    // is reached only through call, and "goto :eof" returns to the caller. The two pings are about
    // a second apart, which makes the pause.
    expected << QStringLiteral("del ") + newExe << QStringLiteral("goto StartOld")
             << QStringLiteral(":RestoreFailed")
             << QStringLiteral("if exist %1 start \"\" /normal %1").arg(newExe)
             << QStringLiteral("goto SwapDone") << QStringLiteral(":SwapDone")
             << QStringLiteral("del \"%~f0\" & exit") << QStringLiteral(":SwapWait")
             << QStringLiteral("set /a SwapTries+=1") << QStringLiteral("ping -n 2 127.0.0.1 >nul")
             << QStringLiteral("goto :eof");
    // The lists are compared whole, so an added, dropped or reordered line fails the test,
    // including the order of labels that run on into each other.
    EXPECT_EQ(scriptLines(*text), expected);
}

// A relocation replaces nothing: it deletes the old file when it can and
// starts the copy either way.
TEST(SwapScriptTest, ARelocationStartsTheCopyEvenWhenTheOldFileStays) {
    const auto windows = update::windowsSwapScript(relocationInputs(), windowsContext());
    ASSERT_TRUE(windows.ok()) << windows.error().toStdString();
    const QStringList lines = scriptLines(*windows);
    EXPECT_TRUE(lines.contains(QStringLiteral("goto StartNew")));
    // If the label is missing, indexOf gives -1 and the lookup lands on the first line of the
    // script, so the comparison fails without reading outside the list.
    EXPECT_EQ(lines.at(lines.indexOf(QStringLiteral(":StartNew")) + 1),
              QStringLiteral("start \"\" /normal \"D:\\Vokm2\\launcher.exe\""));
    // With nothing replaced there is nothing to put back, so the script needs no saved copy.
    EXPECT_FALSE(windows->contains(QStringLiteral(".previous")));

    // A file pair is added to inputs that are otherwise a relocation. No copy of the old launcher
    // would be kept, so a failed move could not be undone, and the builder must return an error.
    SwapScriptInputs replacing = relocationInputs();
    replacing.destinations << QStringLiteral("C:\\G\\a.dll");
    replacing.sources << QStringLiteral("C:\\T\\a.dll");
    EXPECT_FALSE(update::windowsSwapScript(replacing, windowsContext()).ok())
        << "only a self-update, which keeps the previous launcher, replaces files";
    // Without a running file the script would not know what to wait for, so a complete set of
    // self-update inputs is refused as well.
    SwapScriptInputs notRunning = archiveInputs();
    notRunning.runningFile.clear();
    EXPECT_FALSE(update::posixSwapScript(notRunning, windowsContext()).ok());
}

// Which optional blocks a script carries follows its inputs.
TEST(SwapScriptTest, OptionalBlocksFollowTheInputs) {
    struct Case {
        const char* name;
        SwapScriptInputs inputs;
        bool deletesOld, removesFolder;
    };
    const QString temp = windowsContext().tempFolder;
    // This stands for a single downloaded file: the running, old and new launcher are one path,
    // and the unpacking folder is the temporary folder itself. Removing that folder would take
    // other programs' files with it, so no removal may appear in the script.
    SwapScriptInputs plain{QStringLiteral("C:\\G\\a.exe"),
                           QStringLiteral("C:\\G\\a.exe"),
                           QStringLiteral("C:\\G\\a.exe"),
                           {QStringLiteral("C:\\G\\a.exe")},
                           {temp + QStringLiteral("X.tmp")},
                           temp,
                           kBuild};
    SwapScriptInputs folderWithoutDelimiter = plain;
    // Only the last backslash is cut off. The comparison with the temporary folder must still see
    // the same folder, or the script would delete it.
    folderWithoutDelimiter.extractFolder.chop(1);
    SwapScriptInputs noOld = archiveInputs();
    // The running file stays set, so the script still waits for the launcher and leaves out only
    // the separate step for the old file.
    noOld.oldFile.clear();
    SwapScriptInputs nothingUnpacked = archiveInputs();
    nothingUnpacked.extractFolder.clear();
    const Case cases[] = {
        {"download in the temporary folder", plain, true, false},
        {"temporary folder written without its delimiter", folderWithoutDelimiter, true, false},
        {"no old file", noOld, false, true},
        {"no unpacking folder", nothingUnpacked, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto windows = update::windowsSwapScript(c.inputs, windowsContext());
        ASSERT_TRUE(windows.ok()) << windows.error().toStdString();
        const QStringList lines = scriptLines(*windows);
        EXPECT_EQ(lines.contains(QStringLiteral(":DelMyOldExe")), c.deletesOld);
        EXPECT_EQ(windows->contains(QStringLiteral("rd/s/q")), c.removesFolder);
        EXPECT_TRUE(lines.contains(
            QStringLiteral("start \"\" /normal /wait \"%1\"").arg(c.inputs.newLauncher)));

        // A backslash is an ordinary character in a POSIX name, so the two folders are rewritten
        // with slashes to let the builder compare them as paths. The other names keep their
        // backslashes, which is why the old file can be searched for unchanged below.
        SwapScriptContext posixContext = windowsContext();
        posixContext.tempFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        SwapScriptInputs posixInputs = c.inputs;
        posixInputs.extractFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const auto posix = update::posixSwapScript(posixInputs, posixContext);
        ASSERT_TRUE(posix.ok()) << posix.error().toStdString();
        EXPECT_EQ(posix->contains(QStringLiteral("rm -rf ")), c.removesFolder);
        EXPECT_EQ(posix->contains(QStringLiteral("remove '%1'").arg(c.inputs.oldFile)),
                  c.deletesOld);
    }
}

// Names are quoted, not refused: only what no quoting can hold is.
TEST(SwapScriptTest, QuotesEveryNameItsFormCanHold) {
    struct Case {
        const char* name;
        bool batch, shell;
        const char* batchQuoted;
        const char* shellQuoted;
    };
    // Inside double quotes cmd takes & | < > ^ literally, but a percent sign must be doubled: 100%
    // becomes 100%%. Inside single quotes the shell takes everything literally except the quote
    // itself, which is written by closing the string, adding \' and opening it again. A double
    // quote, a line break or a tab has no accepted batch form, so these rows expect an error there
    // and a valid shell script.
    const Case cases[] = {
        {"O'Brien", true, true, R"("C:\G\O'Brien")", R"('C:\G\O'\''Brien')"},
        {"R&D", true, true, R"("C:\G\R&D")", R"('C:\G\R&D')"},
        {"100%", true, true, R"("C:\G\100%%")", R"('C:\G\100%')"},
        {"a!b^c|d<e>f", true, true, R"("C:\G\a!b^c|d<e>f")", R"('C:\G\a!b^c|d<e>f')"},
        {"$(touch x) `y`", true, true, R"("C:\G\$(touch x) `y`")", R"('C:\G\$(touch x) `y`')"},
        {"Program Files (x86)\\游戏", true, true, R"("C:\G\Program Files (x86)\游戏")",
         R"('C:\G\Program Files (x86)\游戏')"},
        {"a\"b", false, true, "", R"('C:\G\a"b')"},
        {"a\nb", false, true, "", "'C:\\G\\a\nb'"},
        {"a\rb", false, true, "", "'C:\\G\\a\rb'"},
        {"a\tb", false, true, "", "'C:\\G\\a\tb'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("C:\\G\\") + QString::fromUtf8(c.name);
        SwapScriptInputs inputs = archiveInputs();
        // Only the launcher to start gets the odd name. It is then looked for behind "start" in
        // the batch form and behind "chmod u+x" in the shell form.
        inputs.newLauncher = name;
        const auto batch = update::windowsSwapScript(inputs, windowsContext());
        ASSERT_EQ(batch.ok(), c.batch);
        // unquotableName gives back the name that cannot be held, or an empty string when all fit,
        // so its answer must agree with that of the builder.
        EXPECT_EQ(update::unquotableName(inputs, windowsContext(), ScriptForm::Batch).isEmpty(),
                  c.batch);
        if (c.batch) {
            EXPECT_TRUE(batch->contains(QStringLiteral("start \"\" /normal /wait ") +
                                        QString::fromUtf8(c.batchQuoted)))
                << batch->toStdString();
        }
        const auto shell = update::posixSwapScript(inputs, windowsContext());
        ASSERT_EQ(shell.ok(), c.shell);
        EXPECT_TRUE(
            shell->contains(QStringLiteral("chmod u+x ") + QString::fromUtf8(c.shellQuoted)))
            << shell->toStdString();
    }

    // Every name of a script is looked at, the give-up log's too.
    using Field = std::function<void(SwapScriptInputs&, SwapScriptContext&, const QString&)>;
    // Each entry puts a bad name into one field and leaves the rest valid, so a builder that
    // forgets to check that field fails under its name. The lists are changed at different
    // positions, 1 for destinations and 0 for sources, so looking at the first element alone is
    // not enough.
    const std::pair<const char*, Field> fields[] = {
        {"running file", [](auto& in, auto&, const QString& n) { in.runningFile = n; }},
        {"old file", [](auto& in, auto&, const QString& n) { in.oldFile = n; }},
        {"destination", [](auto& in, auto&, const QString& n) { in.destinations[1] = n; }},
        {"source", [](auto& in, auto&, const QString& n) { in.sources[0] = n; }},
        {"extract folder", [](auto& in, auto&, const QString& n) { in.extractFolder = n; }},
        {"give-up log", [](auto&, auto& context, const QString& n) { context.giveUpLog = n; }},
    };
    for (const auto& [fieldName, set] : fields) {
        SCOPED_TRACE(fieldName);
        SwapScriptInputs inputs = archiveInputs();
        SwapScriptContext context = windowsContext();
        set(inputs, context, QStringLiteral("C:\\G\\a\"b"));
        // The two forms need different bad names. A double quote stops the batch form but is fine
        // in a shell string; a NUL character cannot be part of any POSIX path.
        EXPECT_FALSE(update::windowsSwapScript(inputs, context).ok());
        set(inputs, context, QStringLiteral("/g/a") + QChar(u'\0') + QStringLiteral("b"));
        EXPECT_FALSE(update::posixSwapScript(inputs, context).ok());
    }

    // Two destinations and one source cannot be paired by index, so both builders must return an
    // error.
    SwapScriptInputs uneven = archiveInputs();
    uneven.sources.removeLast();
    EXPECT_FALSE(update::windowsSwapScript(uneven, windowsContext()).ok());
    EXPECT_FALSE(update::posixSwapScript(uneven, windowsContext()).ok());
    // The build is text for the script, not a file name, and the batch form echoes it without
    // quotes. A value with a quote and spaces must therefore be turned down, while the 32 digits
    // of kBuild pass.
    SwapScriptInputs notADigest = archiveInputs();
    notADigest.newBuild = QStringLiteral("12'; rm -rf /");
    EXPECT_FALSE(update::posixSwapScript(notADigest, windowsContext()).ok());
}

#ifndef Q_OS_WIN
namespace {

// A stand-in for a launcher: a shell script that writes `name` and its
// working folder to `marker` and, unless told to fail early, removes the
// launcher it replaced as a launcher that finished its start-up check does;
// then it ends with `status`.
QByteArray standInLauncher(const QString& marker, const QByteArray& name, int status,
                           bool finishesItsCheck) {
    // The marker path is quoted by the same rule the scripts use: each single quote closes the
    // string, is escaped, and opens it again. The name is inserted without quotes, so it must be a
    // plain word such as "new".
    const QByteArray quoted = "'" + QFile::encodeName(marker).replace("'", "'\\''") + "'";
    QByteArray script = "#!/bin/sh\n";
    if (finishesItsCheck)
        script += "rm -f \"$0.previous\"\n";
    // The marker is renamed into place, so the test never reads it half written.
    script += "printf '%s %s\\n' " + name + " \"$(pwd)\" > " + quoted + ".part && mv " + quoted +
              ".part " + quoted + "\n";
    // The status comes last, after the marker is in place, so a launcher that is meant to fail
    // still leaves a trace of its start.
    script += "exit " + QByteArray::number(status) + "\n";
    return script;
}

// A launcher folder whose name needs quoting, a temporary folder with an
// unpacked archive in it, and a process standing in for the running launcher.
class PosixSwapRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // The name holds a single quote, an ampersand, a variable, backquotes, a percent sign and
        // an exclamation mark. A path left unquoted anywhere in the script would be split or
        // expanded, and the swap would miss its files.
        home = root.filePath(QStringLiteral("O'Brien & R&D $HOME `id` 100%!")) + QLatin1Char('/');
        temp = root.filePath(QStringLiteral("tmp")) + QLatin1Char('/');
        extract = temp + QStringLiteral("0A1B2C/");
        marker = root.filePath(QStringLiteral("started"));
        writeNewLauncher(0, true);
        writeOldLauncher();
        // This file is not in the list of destinations and must survive the swap. The file of the
        // same name under lib is the one that gets installed.
        ASSERT_TRUE(writeFileBytes(home + QStringLiteral("data.bin"), "old data"));
        ASSERT_TRUE(writeFileBytes(extract + QStringLiteral("lib/data.bin"), "new data"));

        // The process runs far longer than the test needs, so it ends when the test kills it and
        // not by itself.
        running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(running.waitForStarted());
    }
    void TearDown() override {
        running.kill();
        running.waitForFinished();
    }

    // Written as a plain file, as a download is: the script makes it executable.
    void writeNewLauncher(int status, bool finishesItsCheck) {
        ASSERT_TRUE(writeFileBytes(extract + QStringLiteral("new launcher"),
                                   standInLauncher(marker, "new", status, finishesItsCheck)));
    }
    void writeOldLauncher() {
        const QString old = home + QStringLiteral("old launcher");
        ASSERT_TRUE(writeFileBytes(old, standInLauncher(marker, "old", 0, true)));
        // The old launcher counts as already installed, so it needs its execute permission from
        // the start; the script has to be able to start it after a restore.
        QFile::setPermissions(old, QFile::permissions(old) | QFile::ExeOwner);
    }
    void endTheRunningLauncher() {
        // waitForFinished also reaps the child. Until then a killed process still holds its
        // process id, and a script watching that id could take it for a running launcher.
        running.kill();
        running.waitForFinished();
    }

    SwapScriptInputs inputs() const {
        return selfUpdateInputs(home, extract, QStringLiteral("old launcher"),
                                QStringLiteral("new launcher"), QStringLiteral("lib/data.bin"));
    }
    SwapScriptContext context() const {
        // The process id is read at the moment of the call, and QProcess reports 0 once the
        // process has ended. A test that wants the real id must call this before
        // endTheRunningLauncher.
        return {temp, running.processId(), root.filePath(QStringLiteral("logs/swap.log"))};
    }
    // Which launcher started, in which folder.
    QString started() const {
        // The wait ends when a marker exists, whichever launcher wrote it. A second launcher
        // overwrites the first one's marker, so a test that expects the old launcher after the new
        // one must ask repeatedly.
        waitUntil([&] { return QFileInfo::exists(marker); }, 15000);
        return QString::fromUtf8(readFileBytes(marker)).trimmed();
    }
    QString startedIn(const char* launcher) const {
        // absolutePath drops the slash at the end of home, which matches what pwd prints.
        return QString::fromLatin1(launcher) + QLatin1Char(' ') + QDir(home).absolutePath();
    }
    QString previous() const { return home + QStringLiteral("new launcher.previous"); }
    QString giveUpLog() const { return QString::fromUtf8(readFileBytes(context().giveUpLog)); }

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
    // The first nine characters are enough to show that the old launcher is still there with its
    // content.
    EXPECT_EQ(readFileBytes(home + QStringLiteral("old launcher")).left(9), "#!/bin/sh");
    EXPECT_FALSE(QFileInfo::exists(marker));

    endTheRunningLauncher();
    EXPECT_EQ(started(), startedIn("new"));
    EXPECT_FALSE(QFileInfo::exists(*script));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("old launcher")));
    EXPECT_FALSE(QFileInfo::exists(previous())) << "the new launcher removed it";
    EXPECT_EQ(readFileBytes(home + QStringLiteral("lib/data.bin")), "new data");
    EXPECT_EQ(readFileBytes(home + QStringLiteral("data.bin")), "old data");
    EXPECT_FALSE(QFileInfo::exists(extract));
    EXPECT_TRUE(QFileInfo::exists(temp)) << "only the unpacking folder goes";
    EXPECT_FALSE(QFileInfo::exists(context().giveUpLog));
}

// The previous launcher comes back when the new build fails before its
// start-up check has finished, and not when it ends badly after it.
TEST_F(PosixSwapRunTest, ANewBuildThatFailsBeforeItsCheckGivesWayToThePreviousOne) {
    struct Case {
        const char* name;
        int status;
        bool finishesItsCheck;
        bool restored;
    };
    const Case cases[] = {
        {"fails at start", 3, false, true},
        {"killed at start", 128 + 9, false, true},
        {"ends badly after its check", 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round has moved or deleted both launchers, so they are written anew. The
        // old marker must go too, or started() would return the last round's result at once.
        writeNewLauncher(c.status, c.finishesItsCheck);
        writeOldLauncher();
        QFile::remove(marker);
        QFile::remove(home + QStringLiteral("old launcher.failed"));
        SwapScriptContext ended = context();
        // The process from SetUp is still running in this test. With its id the script would wait
        // for it, so the id is set to 0.
        ended.runningProcessId = 0;
        ASSERT_TRUE(update::WriteSwapScript(inputs(), ended, home).ok());

        if (c.restored) {
            // First the new one, then the old one it gave way to.
            ASSERT_TRUE(waitUntil([&] { return started() == startedIn("old"); }, 15000))
                << started().toStdString();
            // The line holds the build and the exit status, for example the 32 digits, a space and
            // "3".
            EXPECT_EQ(readFileBytes(home + QStringLiteral("old launcher.failed")),
                      kBuild.toLatin1() + ' ' + QByteArray::number(c.status) + '\n');
            // The restore has moved the copy back and deleted the new launcher. The old one must
            // also still be executable after being copied and moved back.
            EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("new launcher")));
            EXPECT_FALSE(QFileInfo::exists(previous()));
            EXPECT_TRUE(QFileInfo(home + QStringLiteral("old launcher")).isExecutable());
        } else {
            EXPECT_EQ(started(), startedIn("new"));
            // The extra half second gives a wrong restore time to show: it would start the old
            // launcher, and that would overwrite the marker.
            QThread::msleep(500);
            EXPECT_EQ(started(), startedIn("new"));
            EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("old launcher")));
            EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("old launcher.failed")));
        }
        // The next case swaps again from the start.
        QDir(home).removeRecursively();
        ASSERT_TRUE(writeFileBytes(extract + QStringLiteral("lib/data.bin"), "new data"));
    }
}

// A file that cannot be moved in leaves the previous launcher in place, and
// it is started: the player is never left without a launcher.
TEST_F(PosixSwapRunTest, AStepThatCannotBeDonePutsThePreviousLauncherBackAndStartsIt) {
    SwapScriptInputs missingSource = inputs();
    // Pair 0, the new launcher, can still be moved in before pair 1 fails. The test thus covers a
    // half-finished swap, in which the new launcher has to be removed again.
    missingSource.sources[1] = extract + QStringLiteral("lib/missing.bin");
    // The context is taken while the process still runs, so the script gets a real id whose
    // process has ended by the time it starts. Two tries keep the wait for the failing step short.
    SwapScriptContext quick = context();
    quick.tries = 2;
    endTheRunningLauncher();

    ASSERT_TRUE(update::WriteSwapScript(missingSource, quick, home).ok());
    EXPECT_EQ(started(), startedIn("old"));
    const QString log = giveUpLog();
    // The log names the destination that could not be replaced, not the missing source.
    EXPECT_TRUE(log.contains(QStringLiteral("登陆器更新失败，无法替换 ")) &&
                log.contains(home + QStringLiteral("lib/data.bin")))
        << log.toStdString();
    EXPECT_EQ(readFileBytes(home + QStringLiteral("old launcher")).left(9), "#!/bin/sh");
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("new launcher")));
    EXPECT_FALSE(QFileInfo::exists(previous()));
}

// A relocated copy is started even when the old launcher never lets go.
TEST_F(PosixSwapRunTest, ARelocationStartsTheCopyEvenWhenTheLauncherDoesNotEnd) {
    const QString copy = root.filePath(QStringLiteral("Vokm2/launcher"));
    // The copy is made executable here and lies outside the launcher folder. The process from
    // SetUp is left running, so the script has to use up its two tries before it starts the copy.
    ASSERT_TRUE(writeFileBytes(copy, standInLauncher(marker, "copy", 0, true)));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
    SwapScriptInputs relocation;
    relocation.runningFile = home + QStringLiteral("old launcher");
    relocation.newLauncher = copy;
    SwapScriptContext quick = context();
    quick.tries = 2;

    // The third argument is the folder the launcher is started in, which the marker shows next to
    // the name.
    ASSERT_TRUE(update::WriteSwapScript(relocation, quick, QFileInfo(copy).absolutePath()).ok());
    EXPECT_EQ(started(), QStringLiteral("copy ") + QFileInfo(copy).absolutePath());
}

TEST_F(PosixSwapRunTest, WritesNothingForANameNoQuotingHolds) {
    SwapScriptInputs unquotable = inputs();
    unquotable.newLauncher = home + QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    const auto script = update::WriteSwapScript(unquotable, context(), home);
    EXPECT_FALSE(script.ok());
    // The names must be checked before a file is created, so that a refused script leaves nothing
    // behind in the temporary folder.
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("*.sh")}).isEmpty());
}
#endif

#ifdef Q_OS_WIN
#include "os/AnsiCodec.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <cstdio>
#include <cstdlib>
#include <windows.h>

namespace {

// A start under Wine takes seconds.
constexpr int kStartTimeoutMs = 90000;

// What the stand-in launchers below read from the environment the batch
// script passes on to what it starts.
constexpr char kRecordVariable[] = "SWAP_TEST_RECORD";
constexpr char kStatusVariable[] = "SWAP_TEST_STATUS";
constexpr char kFinishesVariable[] = "SWAP_TEST_FINISHES";

} // namespace

// Copies of this program stand in for the launchers: started by the script
// with no arguments, they run this case (the environment names it), append
// their name and priority class to the record, remove the launcher they
// replaced as one that finished its start-up check does, and end with the
// status asked for.
TEST(SwapScriptChild, DISABLED_StandsInForALauncher) {
    const QString self = QCoreApplication::applicationFilePath();
    // An unset variable reads as 0, which counts as not finishing the check. The path is that of
    // the running copy, so new.exe removes new.exe.previous.
    if (qEnvironmentVariableIntValue(kFinishesVariable) != 0)
        QFile::remove(QDir::toNativeSeparators(self) + QStringLiteral(".previous"));
    QFile record(qEnvironmentVariable(kRecordVariable));
    // The file is opened for appending, so when the new and then the old launcher start, both
    // lines are kept in the order of their starts.
    ASSERT_TRUE(record.open(QIODevice::Append));
    record.write(QStringLiteral("%1 %2\n")
                     .arg(QFileInfo(self).fileName())
                     .arg(GetPriorityClass(GetCurrentProcess()))
                     .toUtf8());
    record.close();
    std::fflush(nullptr);
    // _Exit runs no destructors and flushes no buffers, hence the close and fflush above. It also
    // makes the process return the requested status and not the result of the test run.
    std::_Exit(qEnvironmentVariableIntValue(kStatusVariable));
}

TEST(SwapScriptChild, DISABLED_RunsUntilItsInputCloses) {
    // The loop blocks until the parent closes the write end of the pipe, so the test decides when
    // this launcher ends.
    while (std::fgetc(stdin) != EOF) {
    }
}

namespace {

// A launcher folder whose name needs quoting, an unpacked archive in the
// temporary folder, and a copy of this program running as the old launcher.
class WindowsSwapRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        home = QDir::toNativeSeparators(root.filePath(QStringLiteral("O'Brien & R&D 100%! ^x"))) +
               QLatin1Char('\\');
        temp = QDir::toNativeSeparators(root.filePath(QStringLiteral("tmp"))) + QLatin1Char('\\');
        extract = temp + QStringLiteral("0A1B2C\\");
        record = root.filePath(QStringLiteral("started.txt"));
        ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(extract + QStringLiteral("lib")));
        const QString self = QCoreApplication::applicationFilePath();
        ASSERT_TRUE(QFile::copy(self, home + QStringLiteral("old.exe")));
        ASSERT_TRUE(QFile::copy(self, extract + QStringLiteral("new.exe")));
        ASSERT_TRUE(writeFileBytes(extract + QStringLiteral("lib\\data.bin"), "new data"));

        // This copy is started before a test body calls standIns, so its case is named by
        // arguments and the variables set there do not reach it. While it runs, Windows keeps
        // old.exe from being deleted, and that is what the script waits on.
        running.start(
            home + QStringLiteral("old.exe"),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=SwapScriptChild.DISABLED_RunsUntilItsInputCloses")});
        ASSERT_TRUE(running.waitForStarted());
    }
    void TearDown() override {
        running.kill();
        running.waitForFinished();
    }

    // The script's stand-ins learn what to do from the environment it inherits.
    [[nodiscard]] auto standIns(int status, bool finishesItsCheck) {
        // The variables are changed in this process, and the script and the launchers it starts
        // inherit them. The caller must hold on to the returned guard: dropping it at once would
        // restore the old values before the script is started.
        const QProcessEnvironment before = QProcessEnvironment::systemEnvironment();
        qputenv("GTEST_FILTER", "SwapScriptChild.DISABLED_StandsInForALauncher");
        qputenv("GTEST_ALSO_RUN_DISABLED_TESTS", "1");
        qputenv(kRecordVariable, QFile::encodeName(record));
        qputenv(kStatusVariable, QByteArray::number(status));
        qputenv(kFinishesVariable, finishesItsCheck ? "1" : "0");
        return qScopeGuard([before] {
            for (const char* name : {"GTEST_FILTER", "GTEST_ALSO_RUN_DISABLED_TESTS",
                                     kRecordVariable, kStatusVariable, kFinishesVariable}) {
                // A variable that existed before gets its old value back; one that did not is
                // removed, since an empty value would not be the same as an unset one.
                const QString key = QString::fromLatin1(name);
                if (before.contains(key))
                    qputenv(name, before.value(key).toLocal8Bit());
                else
                    qunsetenv(name);
            }
        });
    }
    void endTheRunningLauncher() {
        // Closing the channel gives the child its end of input. Waiting for its end makes sure
        // that old.exe is no longer in use when the test goes on.
        running.closeWriteChannel();
        ASSERT_TRUE(running.waitForFinished(kStartTimeoutMs));
    }

    SwapScriptInputs inputs() const {
        return selfUpdateInputs(home, extract, QStringLiteral("old.exe"), QStringLiteral("new.exe"),
                                QStringLiteral("lib\\data.bin"));
    }
    SwapScriptContext context() const {
        // The id stays 0 even while old.exe runs, because the batch form notices the end of the
        // launcher by being able to delete its file.
        return {temp, 0, QDir::toNativeSeparators(root.filePath(QStringLiteral("logs\\swap.log")))};
    }
    // The launchers started so far, each with its priority class.
    QStringList started() const {
        // Each record ends with a line feed, so the empty piece after the last one is skipped and
        // the size of the list equals the number of starts.
        return QString::fromUtf8(readFileBytes(record))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool startedAtLeast(qsizetype count) const {
        // Tests ask for one start when the swap should settle at once, and for two when the new
        // launcher should give way to the old one.
        return waitUntil([&] { return started().size() >= count; }, kStartTimeoutMs);
    }

    QTemporaryDir root;
    QString home, temp, extract, record;
    QProcess running;
};

const QString kNormal = QString::number(NORMAL_PRIORITY_CLASS);

} // namespace

TEST_F(WindowsSwapRunTest, WaitsForTheLauncherThenSwapsAndStartsTheNewOneAtNormalPriority) {
    const auto guard = standIns(0, true);
    const auto script = update::WriteSwapScript(inputs(), context(), home);
    ASSERT_TRUE(script.ok()) << script.error().toStdString();

    // While the launcher runs, its file is kept.
    QThread::msleep(3000);
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("old.exe")));
    EXPECT_TRUE(started().isEmpty());

    endTheRunningLauncher();
    ASSERT_TRUE(startedAtLeast(1)) << readFileBytes(context().giveUpLog).constData();
    // The whole list is compared, so a second start, such as a needless return to the old
    // launcher, fails the test as well.
    EXPECT_EQ(started(), QStringList{QStringLiteral("new.exe ") + kNormal});
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("old.exe")));
    EXPECT_TRUE(
        waitUntil([&] { return !QFileInfo::exists(home + QStringLiteral("new.exe.previous")); },
                  kStartTimeoutMs));
    EXPECT_EQ(readFileBytes(home + QStringLiteral("lib\\data.bin")), "new data");
    // The batch script waits for the new launcher to end before it deletes itself, so it may still
    // exist when the record appears. The unpacking folder is removed before the start and needs no
    // such wait.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(*script); }, kStartTimeoutMs));
    EXPECT_FALSE(QFileInfo::exists(extract));
}

TEST_F(WindowsSwapRunTest, ANewBuildThatFailsBeforeItsCheckGivesWayToThePreviousOne) {
    // Both launchers get this status from the environment. It matters only for the new one: the
    // old one is started without /wait, so its status is not read.
    const auto guard = standIns(3, false);
    endTheRunningLauncher();
    ASSERT_TRUE(update::WriteSwapScript(inputs(), context(), home).ok());

    ASSERT_TRUE(startedAtLeast(2)) << readFileBytes(context().giveUpLog).constData();
    EXPECT_EQ(started(), (QStringList{QStringLiteral("new.exe ") + kNormal,
                                      QStringLiteral("old.exe ") + kNormal}));
    // echo ends the line with CR LF, and trimmed takes that off before the comparison.
    EXPECT_EQ(readFileBytes(home + QStringLiteral("old.exe.failed")).trimmed(),
              kBuild.toLatin1() + " 3");
    // The script deletes the new launcher and moves the copy back before it starts the old one, so
    // both files are gone once the second record exists.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("new.exe")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("new.exe.previous")));
}

TEST_F(WindowsSwapRunTest, AStepThatCannotBeDonePutsThePreviousLauncherBackAndStartsIt) {
    const auto guard = standIns(0, true);
    SwapScriptInputs missingSource = inputs();
    // The launcher of pair 0 can be moved in before this pair fails, yet it must not be started:
    // the record below holds old.exe alone.
    missingSource.sources[1] = extract + QStringLiteral("lib\\missing.bin");
    SwapScriptContext quick = context();
    quick.tries = 2;
    endTheRunningLauncher();
    ASSERT_TRUE(update::WriteSwapScript(missingSource, quick, home).ok());

    ASSERT_TRUE(startedAtLeast(1));
    EXPECT_EQ(started(), QStringList{QStringLiteral("old.exe ") + kNormal});
    // The batch script writes its log in the system's ANSI code page, so the bytes are converted
    // from that and not read as UTF-8.
    const QString log = os::fromAnsi(readFileBytes(quick.giveUpLog));
    EXPECT_TRUE(log.contains(QStringLiteral("登陆器更新失败，无法替换 ")) &&
                log.contains(home + QStringLiteral("lib\\data.bin")))
        << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("new.exe")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("new.exe.previous")));
}
#endif
