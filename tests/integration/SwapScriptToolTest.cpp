/*
 * Runs the launcher tool's "update swap-script" command and checks the script it prints. The first
 * test passes one set of options for Windows and for POSIX, then looks at the order of the moves
 * and at the line ends. The second passes command lines that must be refused and checks the exit
 * code, an empty standard output and a message on standard error. Both go through one helper that
 * puts the command words before the options.
 */
#include "support/ToolRunner.h"

#include <gtest/gtest.h>

namespace {

testsupport::ToolRun swapScript(const QStringList& options) {
    return testsupport::runProgram(
        QStringLiteral(LAUNCHER_TOOL),
        QStringList{QStringLiteral("update"), QStringLiteral("swap-script")} + options);
}

} // namespace

TEST(SwapScriptTool, PrintsTheScriptWithThePairsInOrder) {
    struct Case {
        const char* platform;
        const char* lineEnd;
        // A pair is given as destination then source, while the expected move line names the
        // source first, so swapped arguments would make firstMove and secondMove fail to match.
        QStringList paths; // running, new, destination 0, source 0, destination 1, source 1
        const char* firstMove;
        const char* secondMove;
    };
    const Case cases[] = {
        {"windows",
         "\r\n",
         {QStringLiteral("C:\\G\\a.exe"), QStringLiteral("C:\\G\\b.exe"),
          QStringLiteral("C:\\G\\b.exe"), QStringLiteral("C:\\T\\X\\b.exe"),
          QStringLiteral("C:\\G\\c.dll"), QStringLiteral("C:\\T\\X\\c.dll")},
         "move /y \"C:\\T\\X\\b.exe\" \"C:\\G\\b.exe\"\r\n",
         "move /y \"C:\\T\\X\\c.dll\" \"C:\\G\\c.dll\"\r\n"},
        {"posix",
         "\n",
         {QStringLiteral("/g/a"), QStringLiteral("/g/b"), QStringLiteral("/g/b"),
          QStringLiteral("/t/x/b"), QStringLiteral("/g/c.so"), QStringLiteral("/t/x/c.so")},
         "move '/t/x/b' '/g/b' ||",
         "move '/t/x/c.so' '/g/c.so' ||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // The two pairs stand on either side of --extract, so the tool has to collect pairs across
        // other options and still keep their order.
        const auto run = swapScript(
            {QStringLiteral("--platform"), QString::fromLatin1(c.platform),
             QStringLiteral("--running"), c.paths[0], QStringLiteral("--old"), c.paths[0],
             QStringLiteral("--new"), c.paths[1], QStringLiteral("--pair"), c.paths[2], c.paths[3],
             QStringLiteral("--extract"), QStringLiteral("/somewhere/else/"),
             QStringLiteral("--pair"), c.paths[4], c.paths[5], QStringLiteral("--build"),
             QStringLiteral("0123456789ABCDEF0123456789ABCDEF")});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        // indexOf gives -1 for text that is not there, so the test below also fails when one of
        // the moves is absent.
        const qsizetype first = run.out.indexOf(c.firstMove);
        const qsizetype second = run.out.indexOf(c.secondMove);
        EXPECT_TRUE(first >= 0 && second > first) << run.out.constData();
        // For Windows this holds when no line ends in a bare "\n": three line ends with one of
        // them bare would count 2 against 3.
        EXPECT_EQ(run.out.count(c.lineEnd), run.out.count('\n'));
    }
}

TEST(SwapScriptTool, BadInputAndUsageGetTheirExitCodes) {
    // Without --new this is an incomplete command line, so it serves both as a start for other
    // cases and as a usage error by itself.
    const QStringList base{QStringLiteral("--platform"), QStringLiteral("posix"),
                           QStringLiteral("--running"),  QStringLiteral("/g/a"),
                           QStringLiteral("--old"),      QStringLiteral("/g/a")};
    // Exit code 1 is for values the command refuses, 2 for a command line that is wrongly formed.
    // The pair "/g/b'" has one path instead of two and gives 2, although it also holds a quote.
    const std::pair<QStringList, int> cases[] = {
        // A double quote no batch line can hold.
        {{QStringLiteral("--platform"), QStringLiteral("windows"), QStringLiteral("--running"),
          QStringLiteral("C:\\g\\a.exe"), QStringLiteral("--old"), QStringLiteral("C:\\g\\a.exe"),
          QStringLiteral("--new"), QStringLiteral("C:\\g\\b\"c.exe")},
         1},
        {base + QStringList{QStringLiteral("--new"), QStringLiteral("/g/b"),
                            QStringLiteral("--pair"), QStringLiteral("/g/b'")},
         2},
        {base, 2},
        // Replacing files is a self-update's, which names the new build.
        {base + QStringList{QStringLiteral("--new"), QStringLiteral("/g/b"),
                            QStringLiteral("--pair"), QStringLiteral("/g/x"),
                            QStringLiteral("/t/'x")},
         1},
        {{QStringLiteral("--platform"), QStringLiteral("dos")}, 2},
    };
    for (const auto& [options, exitCode] : cases) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const auto run = swapScript(options);
        EXPECT_EQ(run.exitCode, exitCode) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
}
