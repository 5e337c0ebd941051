#include "support/ToolRunner.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

testsupport::ToolRun tool(const QStringList& arguments) {
    return testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL), arguments);
}

} // namespace

TEST(SkinTool, TheDemoSkinRendersFromTheSkinAndFromAPackedLauncher) {
    const QString skin = QStringLiteral(DEMO_SKIN);
    const QString picture = QStringLiteral(DEMO_PICTURE); // kept for people to look at
    const auto render =
        tool({QStringLiteral("skin"), QStringLiteral("render"), QStringLiteral("--skin"), skin,
              QStringLiteral("--output"), picture, QStringLiteral("--tree")});
    ASSERT_EQ(render.exitCode, 0) << render.err.constData();
    const QImage image(picture);
    ASSERT_EQ(image.size(), QSize(766, 468));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);   // outside the rounded corner
    EXPECT_GT(qAlpha(image.pixel(8, 234)), 0); // the soft shadow
    EXPECT_LT(qAlpha(image.pixel(8, 234)), 255);
    EXPECT_EQ(qAlpha(image.pixel(383, 30)), 255); // the body
    // Bound as the launcher binds it: until a gate answers, the start button
    // shows its grey disabled picture, not its orange face.
    const QColor start = image.pixelColor(14 + 558 + 10, 14 + 220 + 22);
    EXPECT_LT(std::abs(start.red() - start.blue()), 20) << start.name().toStdString();

    const QJsonArray controls = QJsonDocument::fromJson(render.out).array();
    QSet<QString> classes;
    for (const QJsonValue& control : controls)
        classes.insert(control[u"class"].toString());
    for (const char* cls : {"TuImageButton",
                            "TuStartBtton",
                            "TuCloseButton",
                            "TuMinimizeButton",
                            "TuConfigButton",
                            "TuRegisterButton",
                            "TuChangePassButton",
                            "TuGetBackPassButton",
                            "TuRepairButton",
                            "TuPhoneRepairButton",
                            "TuResolutionButton",
                            "Tu360Btton",
                            "TuQQBtton",
                            "TuWeiXinBtton",
                            "TuURLButton",
                            "TCheckImageButton",
                            "TLoginExchange",
                            "TuEdit",
                            "TuIDEdit",
                            "TuPWEdit",
                            "TuLable",
                            "TuInfLable",
                            "TuImage",
                            "TuTreeView",
                            "TuServerCombobox",
                            "TuResolutionCombobox",
                            "TuCurProgressBar",
                            "TuAllProgressBar",
                            "TuPhoneBtn",
                            "TuWebBrowser"})
        EXPECT_TRUE(classes.contains(QLatin1String(cls))) << cls;

    // Packed onto a launcher, the same skin renders the same picture.
    QTemporaryDir dir;
    const QString launcher = dir.filePath(QStringLiteral("launcher.exe"));
    const QString config = dir.filePath(QStringLiteral("config.json"));
    for (const auto& [path, bytes] :
         {std::pair{launcher, QByteArray(4096, 'L')},
          std::pair{config,
                    QByteArray(R"({"sTitle":"T","sAppName":"App","ServerListURL":"local"})")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString packed = dir.filePath(QStringLiteral("packed.exe"));
    ASSERT_EQ(tool({QStringLiteral("pack"), QStringLiteral("--launcher"), launcher,
                    QStringLiteral("--config"), config, QStringLiteral("--skin"), skin,
                    QStringLiteral("--output"), packed})
                  .exitCode,
              0);
    const QString fromLauncher = dir.filePath(QStringLiteral("packed.png"));
    ASSERT_EQ(tool({QStringLiteral("skin"), QStringLiteral("render"), QStringLiteral("--launcher"),
                    packed, QStringLiteral("--output"), fromLauncher})
                  .exitCode,
              0);
    EXPECT_EQ(QImage(fromLauncher), image);
}
