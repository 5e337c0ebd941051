#include "runlog/RunLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using runlog::RunLog;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    // The run log is a text file: CR LF on Windows.
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? file.readAll() : QByteArray();
}

} // namespace

TEST(RunLog, KeepsEveryLineFromConcurrentWritersInItsFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("launcher.log"));
    runlog::WriteLog(QStringLiteral("before the file is attached"));
    RunLog::instance().attachFile(path);

    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                runlog::WriteLog(QStringLiteral("thread %1 line %2").arg(t).arg(i));
        });
    runlog::WriteLog(QString());
    runlog::WriteLog(QString(5000, QChar(u'长')));
    for (auto& w : writers)
        w.join();
    RunLog::instance().flush();

    const QByteArray text = readAll(path);
    const QList<QByteArray> lines = text.split('\n');
    EXPECT_TRUE(lines.contains("before the file is attached"));
    EXPECT_EQ(text.count("thread "), 2000);
    EXPECT_GE(lines.count(QByteArray()), 2); // the empty line and the split after the last one
    EXPECT_TRUE(lines.contains(QString(5000, QChar(u'长')).toUtf8()));
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(text.contains(QStringLiteral("thread %1 line 499\n").arg(t).toUtf8()));
}

TEST(RunLog, RotatesALargeFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rotating.log"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        ASSERT_TRUE(earlier.resize(RunLog::kRotateBytes)); // what earlier starts wrote
    }
    RunLog::instance().attachFile(path);
    runlog::WriteLog(QStringLiteral("after rotation"));
    RunLog::instance().flush();
    EXPECT_EQ(QFile(path + QStringLiteral(".1")).size(), RunLog::kRotateBytes);
    EXPECT_EQ(readAll(path), "after rotation\n");
}

#ifndef Q_OS_WIN
// The log tells what the player did: other users cannot read it, neither a
// new file, one an earlier version left readable, nor the rotated one.
TEST(RunLog, IsThePlayersAlone) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.log"));
    const QString earlier = dir.filePath(QStringLiteral("earlier.log"));
    {
        QFile left(earlier);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        ASSERT_TRUE(left.resize(RunLog::kRotateBytes));
        ASSERT_TRUE(left.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther));
    }
    for (const QString& path : {fresh, earlier}) {
        RunLog::instance().attachFile(path);
        runlog::WriteLog(QStringLiteral("a line"));
        RunLog::instance().flush();
        EXPECT_EQ(QFile(path).permissions() & 0x0777, 0x0600) << path.toStdString();
    }
    EXPECT_EQ(QFile(earlier + QStringLiteral(".1")).permissions() & 0x0777, 0x0600);
    EXPECT_EQ(readAll(earlier), "a line\n");
}
#endif

TEST(RunLog, OneStartWritesNoMoreThanItsShare) {
    RunLog::instance().reset();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flooded.log"));
    RunLog::instance().attachFile(path);
    const QString line(1023, QLatin1Char('f'));
    for (qint64 written = 0; written < 2 * RunLog::kStartBudgetChars; written += 1024) {
        runlog::WriteLog(line);
        if (written % (1024 * 1024) == 0)
            RunLog::instance().flush(); // stay inside the queue limit
    }
    runlog::WriteLog(QStringLiteral("past the share"));
    RunLog::instance().flush();
    const QByteArray text = readAll(path);
    EXPECT_LE(text.size(), RunLog::kStartBudgetChars);
    EXPECT_TRUE(text.endsWith("its later lines are left out)\n"));
    EXPECT_FALSE(text.contains("past the share"));

    // The next start (a reset in this process) has its share again.
    RunLog::instance().reset();
    RunLog::instance().attachFile(path);
    runlog::WriteLog(QStringLiteral("the next start"));
    RunLog::instance().flush();
    EXPECT_TRUE(readAll(path).endsWith("the next start\n"));
}

TEST(RunLog, KeepsOnlyTheBeginningOfALongText) {
    EXPECT_EQ(runlog::logExcerpt(QStringLiteral("short")), QStringLiteral("short"));
    const QString excerpt = runlog::logExcerpt(QString(50000, QChar(u'长')));
    EXPECT_LT(excerpt.size(), 400);
    EXPECT_TRUE(excerpt.startsWith(QString(300, QChar(u'长'))));
    EXPECT_TRUE(excerpt.endsWith(QStringLiteral("(50000 characters in all)")));
}

TEST(RunLog, AResetDropsWhatEarlierCasesWrote) {
    QTemporaryDir dir;
    runlog::WriteLog(QStringLiteral("written by an earlier case"));
    RunLog::instance().reset();
    const QString path = dir.filePath(QStringLiteral("fresh.log"));
    RunLog::instance().attachFile(path);
    runlog::WriteLog(QStringLiteral("this case's line"));
    RunLog::instance().flush();
    EXPECT_EQ(readAll(path), "this case's line\n");

    // After a reset the file is let go of: later lines stay out of it.
    RunLog::instance().reset();
    runlog::WriteLog(QStringLiteral("after the reset"));
    RunLog::instance().flush();
    EXPECT_EQ(readAll(path), "this case's line\n");
}
