/*
 * Runs the tool's "update" command against a fake package server and checks what it downloads,
 * prints and refuses. A test writes its item list or picture into a temporary folder, starts the
 * tool and reads back the exit code, the files and the output. "run" prints JSON objects, one to a
 * line, which a helper parses into a list of events, while "picture" writes raw bytes.
 */
#include "peers/FakePackageServer.h"
#include "support/BmpPicture.h"
#include "support/Files.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class UpdateCommandToolTest : public ::testing::Test {
protected:
    testsupport::ToolRun update(const QStringList& arguments) {
        return testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL),
                                       QStringList{u"update"_s} + arguments);
    }
    // Uses EXPECT because a gtest ASSERT returns without a value and so cannot stand in a function
    // that returns a path.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(testsupport::writeFileBytes(path, bytes));
        return path;
    }
    // The output ends with a line break, so splitting leaves an empty last piece that must be
    // skipped. A line that is not a JSON object becomes an empty object and then fails the checks
    // on "event".
    static QList<QJsonObject> events(const QByteArray& out) {
        QList<QJsonObject> lines;
        for (const QByteArray& line : out.split('\n'))
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        return lines;
    }

    QTemporaryDir dir;
    peers::FakePackageServer files;
};

} // namespace

TEST_F(UpdateCommandToolTest, RunFetchesOneCategoryAndPrintsOneLinePerEvent) {
    files.serveFile(u"/sys.dll"_s, "system");
    files.serveFile(u"/bg.dll"_s, "background");
    const QString items = file(
        u"items.json"_s,
        uR"({"UpdateItems":[{"Url":"%1","FileName":"sys.dll","Path":"$maps","DownType":"dtSystem"},
                            {"Url":"%2","FileName":"bg.dll","DownType":"dtBackground"}],
             "LoginVerURL":""})"_s.arg(files.url(u"/sys.dll"_s), files.url(u"/bg.dll"_s))
            .toUtf8());
    const QString home = dir.filePath(u"home"_s);
    QDir().mkpath(home);

    const auto run = update({u"run"_s, u"--items"_s, items, u"--home"_s, home, u"--resource-path"_s,
                             u"Res\\"_s, u"--category"_s, u"system"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // "$maps" combined with the resource path "Res\" ends up as Res/maps under the home folder:
    // the dollar sign stands for the resource path and the backslash becomes a folder separator.
    EXPECT_EQ(testsupport::readFileBytes(home + u"/Res/maps/sys.dll"_s), "system");
    EXPECT_FALSE(QFileInfo::exists(home + u"/bg.dll"_s));
    const QList<QJsonObject> lines = events(run.out);
    // The begin event, the three printed texts and the end event already make five, before any
    // progress line.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.first()[u"event"].toString(), u"fileBegin"_s);
    EXPECT_EQ(lines.last()[u"event"].toString(), u"fileEnd"_s);
    QStringList texts;
    QJsonObject lastProgress;
    // Texts are kept in order, while for progress the last line is enough, since it must show the
    // finished download.
    for (const QJsonObject& line : lines) {
        if (line[u"event"] == u"print"_s)
            texts.append(line[u"text"].toString());
        if (line[u"event"] == u"progress"_s)
            lastProgress = line;
    }
    EXPECT_EQ(texts, (QStringList{u"正在检查：sys.dll"_s, u"正在更新：sys.dll"_s,
                                  u"更新完成：sys.dll"_s}));
    // "system" is six bytes long, so the final progress line must read 6 of 6.
    EXPECT_EQ(lastProgress[u"total"].toInt(), 6);
    EXPECT_EQ(lastProgress[u"position"].toInt(), 6);
    EXPECT_EQ(lastProgress[u"file"].toString(), u"sys.dll"_s);
}

TEST_F(UpdateCommandToolTest, AFailedItemEndsTheRunWithExitCodeOneAndItsReason) {
    // Only the second item is served. The first gets no file from the server, which makes it the
    // one that fails.
    files.serveFile(u"/here.dll"_s, "here");
    const QString items =
        file(u"items.json"_s,
             uR"({"UpdateItems":[{"Url":"%1","FileName":"gone.dll","DownType":"dtSystem"},
                            {"Url":"%2","FileName":"here.dll","DownType":"dtSystem"}]})"_s
                 .arg(files.url(u"/gone.dll"_s), files.url(u"/here.dll"_s))
                 .toUtf8());
    const auto run = update(
        {u"run"_s, u"--items"_s, items, u"--home"_s, dir.path(), u"--category"_s, u"system"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(events(run.out).last()[u"event"].toString(), u"failed"_s) << run.out.constData();
    // This item comes after the failed one, so its file shows that the run went on.
    EXPECT_EQ(testsupport::readFileBytes(dir.filePath(u"here.dll"_s)), "here");
    // The status line says that it failed, the run log's line why.
    const QString err = QString::fromUtf8(run.err);
    EXPECT_TRUE(err.startsWith(u"launcher-tool update run: gone.dll failed: 更新失败：gone.dll "
                               u"(run log: "_s))
        << run.err.constData();
    EXPECT_TRUE(err.contains(u"更新未完成 gone.dll: "_s + files.url(u"/gone.dll"_s)))
        << run.err.constData();
    // Together with the count below, this fixes the message as a single line whose closing bracket
    // ends the run log's part.
    EXPECT_TRUE(err.endsWith(u")\n"_s)) << run.err.constData();
    EXPECT_EQ(err.count(u'\n'), 1) << run.err.constData();
}

TEST_F(UpdateCommandToolTest, BadInputAndUsageAreRefusedWithTheirExitCodes) {
    const QString home = dir.path();
    const QString good = file(u"good.json"_s, R"({"UpdateItems":[]})");
    const QString foreign = file(u"foreign.json"_s, R"({"UpdateItems":[],"ServerList":[]})");
    const QString wrongType = file(u"wrong.json"_s, R"({"UpdateItems":{}})");
    const QString notJson = file(u"bad.json"_s, "not json");
    const QString notPicture = file(u"x.bmp"_s, "not a picture");
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    // Code 1 covers input that can be read as a command but not used: an extra ServerList member,
    // an object where a list belongs, text that is not JSON, a home folder that does not exist, or
    // a file that is no picture. Code 2 covers an unknown category or action and a required
    // argument left out. An empty item list is a successful run.
    const QList<Case> cases = {
        {{u"run"_s, u"--items"_s, good, u"--home"_s, home, u"--category"_s, u"background"_s}, 0},
        {{u"run"_s, u"--items"_s, foreign, u"--home"_s, home, u"--category"_s, u"system"_s}, 1},
        {{u"run"_s, u"--items"_s, wrongType, u"--home"_s, home, u"--category"_s, u"system"_s}, 1},
        {{u"run"_s, u"--items"_s, notJson, u"--home"_s, home, u"--category"_s, u"system"_s}, 1},
        {{u"run"_s, u"--items"_s, good, u"--home"_s, home + u"/none"_s, u"--category"_s,
          u"system"_s},
         1},
        {{u"run"_s, u"--items"_s, good, u"--home"_s, home, u"--category"_s, u"later"_s}, 2},
        {{u"run"_s, u"--items"_s, good, u"--category"_s, u"system"_s}, 2},
        {{u"picture"_s, notPicture}, 1},
        {{u"picture"_s}, 2},
        {{u"rewind"_s}, 2},
    };
    for (const Case& c : cases) {
        const auto run = update(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString() << "\n"
                                            << run.err.constData();
    }
}

TEST_F(UpdateCommandToolTest, PictureWritesThePayloadItCarries) {
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. Twelve bytes repeated nine times make 108.
    const QByteArray payload = QByteArray("\x00\x01\xff payload\n", 12).repeated(9);
    const QString picture = file(u"p.bmp"_s, testsupport::BmpPicture{payload, 7, true}.build());
    const auto run = update({u"picture"_s, picture});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Compared byte for byte, so a cut at the zero byte or a translated line break in the tool's
    // output would show.
    EXPECT_EQ(run.out, payload);
}
