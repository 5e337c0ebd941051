#include "update/ModifyExeFileName.h"

#include "os/AnsiCodec.h"
#include "support/PeImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.sort();
    return names;
}

} // namespace

TEST(ModifyExeFileName, RestoresUtf8NamesAndNamesTheGameProgram) {
    ASSERT_TRUE(os::setAnsiCodePage(936));
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // What a UTF-8 name stored without its flag looks like once read as GBK.
    const QString proper = QStringLiteral("说明.txt");
    const QString garbled = os::fromAnsi(proper.toUtf8());
    ASSERT_NE(garbled, proper);
    writeFile(folder + garbled, "readme");
    writeFile(folder + QStringLiteral("正确.txt"), "already right");
    writeFile(folder + QStringLiteral("client.exe"),
              testsupport::peWithVersion(QStringLiteral("game Module"), QStringLiteral("1.0.0.0")));
    writeFile(folder + QStringLiteral("other.exe"),
              testsupport::peWithVersion(QStringLiteral("游戏登陆器"), QStringLiteral("1.0.0.0")));
    writeFile(folder + QStringLiteral("MyGame登录.exe"), "launcher copy");

    update::ModifyExeFileName(folder, QStringLiteral("MyGame"));

    EXPECT_EQ(namesIn(folder),
              QStringList({QStringLiteral("Game.exe"), QStringLiteral("MyGame登录.exe"),
                           QStringLiteral("other.exe"), QStringLiteral("正确.txt"), proper}));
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
    QFile game(folder + QStringLiteral("Game.exe"));
    ASSERT_TRUE(game.open(QIODevice::ReadOnly));
    EXPECT_EQ(game.readAll(), "the current one");
}
