/*
 * Runs a helper program that crashes and follows the report it leaves until it has been told. The
 * child receives the report path and the run log path as arguments. The test then reads the dump
 * and the log's second line, whose expected form differs between Windows and other systems, and
 * hands the report path to app::takeCrashReport. The dump must be read before that call, because
 * afterwards nothing is left at the original path.
 */
#include "os/CrashReport.h"

#include "app/CrashNotice.h"
#include "support/Files.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CrashReport, ACrashLeavesAReportAndARunLogLineThatTheNextStartTellsOnce) {
    QTemporaryDir dir;
    const QString runLog = dir.filePath(u"演示.log"_s);
    ASSERT_TRUE(testsupport::writeFileBytes(runLog, "程序启动\n"));
    const QString report = app::crashReportPath(runLog);
    EXPECT_EQ(report, dir.filePath(u"演示-crash"_s) + os::crashReportSuffix());

    QProcess crashing;
    crashing.start(QStringLiteral(CRASH_ON_PURPOSE), {report, runLog});
    ASSERT_TRUE(crashing.waitForFinished(60000));
    // The two values are combined so that either a nonzero exit code or a CrashExit status passes;
    // a normal exit with code 0 fails.
    EXPECT_NE(crashing.exitCode() | int(crashing.exitStatus() == QProcess::CrashExit), 0);

    const QByteArray dump = testsupport::readFileBytes(report);
    const QList<QByteArray> lines = testsupport::readFileBytes(runLog).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "程序启动");
    // trimmed() drops a carriage return if the log line ends in CRLF, so the $ anchors below can
    // still match.
    const QString crashLine = QString::fromUtf8(lines[1]).trimmed();
#ifdef Q_OS_WIN
    EXPECT_TRUE(dump.startsWith("MDMP")) << dump.left(16).toHex().constData();
    EXPECT_TRUE(QRegularExpression(u"^程序崩溃: 异常 0xC0000005 @ 0x[0-9A-F]+, 报告 "_s +
                                   QRegularExpression::escape(report) + u"$"_s)
                    .match(crashLine)
                    .hasMatch())
        << crashLine.toStdString();
#else
    EXPECT_EQ(crashing.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(dump.startsWith("signal 11 (SIGSEGV)\n")) << dump.constData();
    EXPECT_GE(dump.count('\n'), 4) << dump.constData(); // the signal and the frames
    EXPECT_TRUE(dump.contains("crash-on-purpose")) << dump.constData();
    EXPECT_TRUE(QRegularExpression(u"^程序崩溃: 信号 11 \\(SIGSEGV\\), 报告 "_s +
                                   QRegularExpression::escape(report) +
                                   u"; 栈:( 0x[0-9a-f]+){3,}$"_s)
                    .match(crashLine)
                    .hasMatch())
        << crashLine.toStdString();
#endif

    // The next start tells of it once, under a name the next crash will not overwrite.
    const QString told = app::takeCrashReport(report);
    EXPECT_TRUE(told.contains(
        QRegularExpression(u"演示-crash-\\d{8}-\\d{6}\\"_s + os::crashReportSuffix() + u"$"_s)))
        << told.toStdString();
    EXPECT_EQ(testsupport::readFileBytes(told), dump);
    EXPECT_FALSE(QFileInfo::exists(report));
    EXPECT_TRUE(app::takeCrashReport(report).isEmpty());
}
