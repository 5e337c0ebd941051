/*
 * Runs the renaming step on folders filled with small made-up files and compares the file names
 * before and after. The program built with "game Module" is expected to become Game.exe, unless
 * that name is taken; the other files must keep their names. Each test prepares its folder
 * completely, calls the function once and then lists the result.
 */
#include "update/ModifyExeFileName.h"

#include "os/AnsiCodec.h"
#include "support/PeImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The helper returns void because ASSERT_TRUE needs that, and a failure leaves only this helper,
// not the calling test. The file is closed, and so flushed, when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    // Sorting again puts the names in QStringList's own order, the one that the expected lists
    // follow. By it "Game.exe" comes before "client.exe", as capitals sort first.
    names.sort();
    return names;
}

} // namespace

TEST(ModifyExeFileName, NamesTheGameProgramAndLeavesEveryOtherNameAsItIs) {
    // The code page must be set before fromAnsi builds the last name below, which is UTF-8 bytes
    // read as code page 936.
    ASSERT_TRUE(os::setAnsiCodePage(936));
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Genuine names whose code-page-936 bytes happen to be valid UTF-8, and
    // one that looks like a UTF-8 name read as GBK: none is the launcher's to
    // rename.
    const QStringList names = {QStringLiteral("职业.txt"), QStringLiteral("一.dat"),
                               QStringLiteral("正确.txt"),
                               os::fromAnsi(QStringLiteral("说明.txt").toUtf8())};
    for (const QString& name : names)
        writeFile(folder + name, "kept");
    writeFile(folder + QStringLiteral("client.exe"),
              testsupport::peWithVersion(QStringLiteral("game Module"), QStringLiteral("1.0.0.0")));
    writeFile(folder + QStringLiteral("other.exe"),
              testsupport::peWithVersion(QStringLiteral("游戏登陆器"), QStringLiteral("1.0.0.0")));
    writeFile(folder + QStringLiteral("MyGame登录.exe"), "launcher copy");

    update::ModifyExeFileName(folder, QStringLiteral("MyGame"));

    QStringList expected = names;
    expected << QStringLiteral("Game.exe") << QStringLiteral("MyGame登录.exe")
             << QStringLiteral("other.exe");
    expected.sort();
    EXPECT_EQ(namesIn(folder), expected);
}

TEST(ModifyExeFileName, LeavesTheGameProgramNameWhenGameExeIsTaken) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeFile(folder + QStringLiteral("Game.exe"), "the current one");
    writeFile(folder + QStringLiteral("client.exe"),
              testsupport::peWithVersion(QStringLiteral("game Module"), QStringLiteral("1.0.0.0")));
    update::ModifyExeFileName(folder, QStringLiteral("MyGame"));
    EXPECT_EQ(namesIn(folder),
              QStringList({QStringLiteral("Game.exe"), QStringLiteral("client.exe")}));
    // The names alone would not reveal an overwritten Game.exe, so its content is compared too.
    QFile game(folder + QStringLiteral("Game.exe"));
    ASSERT_TRUE(game.open(QIODevice::ReadOnly));
    EXPECT_EQ(game.readAll(), "the current one");
}
