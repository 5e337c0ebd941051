/*
 * Runs the launcher tool's skin commands as separate processes and checks the files and text they
 * produce. One test renders the demo skin, samples its pixels and control classes, and compares it
 * with the same skin packed into a launcher. The others compile skin text to binary and take a
 * binary apart and back again, comparing bytes, so that a change in either direction shows. The
 * paths of the tool and the demo skin are macros that the build must define.
 */
#include "support/Files.h"
#include "support/ToolRunner.h"

#include <QDir>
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
    // The picture goes to a file, while --tree prints the controls as JSON on standard output, so
    // one run serves both the pixel checks and the class list below.
    const auto render =
        tool({QStringLiteral("skin"), QStringLiteral("render"), QStringLiteral("--skin"), skin,
              QStringLiteral("--output"), picture, QStringLiteral("--tree")});
    ASSERT_EQ(render.exitCode, 0) << render.err.constData();
    const QImage image(picture);
    // The sample points below are fixed coordinates, so the size must be exact before they mean
    // anything. For instance, x = 383 is half of 766 and y = 234 is half of 468.
    ASSERT_EQ(image.size(), QSize(766, 468));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);   // outside the rounded corner
    // The shadow must be partly transparent: 0 would mean that it is missing, 255 that it was
    // drawn as a solid edge.
    EXPECT_GT(qAlpha(image.pixel(8, 234)), 0); // the soft shadow
    EXPECT_LT(qAlpha(image.pixel(8, 234)), 255);
    EXPECT_EQ(qAlpha(image.pixel(383, 30)), 255); // the body
    // Bound as the launcher binds it: until a gate answers, the start button
    // shows its grey disabled picture, not its orange face.
    const QColor start = image.pixelColor(14 + 558 + 10, 14 + 220 + 22);
    // The sampled point is (582, 256). In a grey the red and blue parts are nearly equal, while in
    // an orange red is far above blue, so a difference under 20 tells the two pictures apart
    // without fixing an exact shade.
    EXPECT_LT(std::abs(start.red() - start.blue()), 20) << start.name().toStdString();

    const QJsonArray controls = QJsonDocument::fromJson(render.out).array();
    // A set, because a skin may use one class for several controls and only its presence matters
    // here.
    QSet<QString> classes;
    for (const QJsonValue& control : controls)
        classes.insert(control[u"class"].toString());
    // The names are compared letter by letter with the skin's own, so their spelling must stay as
    // it is. Further classes in the skin do not fail the test.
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
    // Each QFile is closed at the end of its round, which writes out its buffer before the tool
    // reads the file. The launcher is 4096 filler bytes, since rendering needs only the skin
    // packed onto it.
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
    // Compares size and pixels, not the bytes of the two PNG files.
    EXPECT_EQ(QImage(fromLauncher), image);
}

TEST(SkinTool, TheDemoSkinCompilesFromTheSourceTree) {
    QTemporaryDir dir;
    const QString compiled = dir.filePath(QStringLiteral("demo.bin"));
    const auto run = tool({QStringLiteral("skin"), QStringLiteral("compile"),
                           QStringLiteral(DEMO_SKIN_TEXT), QStringLiteral("--output"), compiled});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Compiling must give exactly the demo skin that the build uses, so the compiler's output has
    // to be the same from run to run.
    EXPECT_EQ(testsupport::readFileBytes(compiled),
              testsupport::readFileBytes(QStringLiteral(DEMO_SKIN)));
}

TEST(SkinTool, DecompiledPicturesBecomeFilesThatCompileBackToTheSameBytes) {
    QTemporaryDir dir;
    QImage bitmap(3, 2, QImage::Format_RGB32);
    // Filled because a new QImage has undefined pixels.
    bitmap.fill(Qt::red);
    const QString bmp = dir.filePath(QStringLiteral("red.bmp"));
    ASSERT_TRUE(bitmap.save(bmp, "BMP"));
    QImage jpeg(8, 8, QImage::Format_RGB32);
    jpeg.fill(Qt::blue);
    const QString jpg = dir.filePath(QStringLiteral("blue.jpg"));
    ASSERT_TRUE(jpeg.save(jpg, "JPEG"));
    // A demo skin's PNG, a BMP (stored with its length), a JPEG twice under one
    // name, and binary data that is no picture.
    ASSERT_TRUE(testsupport::writeFileBytes(
        dir.filePath(QStringLiteral("skin.txt")),
        QStringLiteral("object F: TMainForm\n"
                       "  EmbeddedFiles = <item Path = {0102030405} end>\n"
                       "  object Back: TuImage\n"
                       "    Picture.Data = {picture '%1'}\n"
                       "  end\n"
                       "  object Go: TuStartBtton\n"
                       "    Picture = {picture '%2'}\n"
                       "    PictureHot = {picture '%3'}\n"
                       "    PictureDown = {picture '%3'}\n"
                       "    Tag = 1\n"
                       "  end\n"
                       "end\n")
            .arg(QStringLiteral(DEMO_SKIN_TEXT).section(QLatin1Char('/'), 0, -2) +
                     QStringLiteral("/images/background.png"),
                 bmp, jpg)
            .toUtf8()));
    const QString original = dir.filePath(QStringLiteral("skin.bin"));
    const auto first =
        tool({QStringLiteral("skin"), QStringLiteral("compile"),
              dir.filePath(QStringLiteral("skin.txt")), QStringLiteral("--output"), original});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();

    // Decompiled in another folder, with the pictures beside the text, as an operator would.
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    testsupport::ToolRun text;
    {
        // The tool inherits the current folder, so the relative name "pictures" ends up inside
        // work. The old folder is restored before the exit code is asserted, because a failing
        // ASSERT leaves the test at once and later tests in this process would then run from a
        // folder that has been deleted.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work);
        text = tool({QStringLiteral("skin"), QStringLiteral("decompile"), original,
                     QStringLiteral("--images"), QStringLiteral("pictures")});
        QDir::setCurrent(previous);
    }
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    // A picture file is named after its object and property, with the dot turned into an
    // underscore, and its ending follows the picture's format: Picture.Data of Back becomes
    // Back_Picture_Data.png.
    EXPECT_TRUE(text.out.contains("Picture.Data = {picture 'pictures/Back_Picture_Data.png'}"))
        << text.out.constData();
    EXPECT_TRUE(text.out.contains("Picture = {picture 'pictures/Go_Picture.bmp'}"));
    EXPECT_TRUE(text.out.contains("PictureHot = {picture 'pictures/Go_PictureHot.jpg'}"));
    // The same JPEG is used by two properties, and each gets its own file, so an operator can
    // replace one without changing the other.
    EXPECT_TRUE(text.out.contains("PictureDown = {picture 'pictures/Go_PictureDown.jpg'}"));
    EXPECT_TRUE(text.out.contains("Path = {0102030405}")) << text.out.constData();
    // The BMP must come out byte for byte, without the length stored before it in the skin.
    EXPECT_EQ(testsupport::readFileBytes(work + QStringLiteral("/pictures/Go_Picture.bmp")),
              testsupport::readFileBytes(bmp));
    EXPECT_FALSE(QImage(work + QStringLiteral("/pictures/Back_Picture_Data.png")).isNull());

    // The text is saved beside the pictures folder but compiled from the test's own current
    // folder, so the relative picture paths must be resolved from where the text lies.
    ASSERT_TRUE(testsupport::writeFileBytes(work + QStringLiteral("/skin.txt"), text.out));
    const QString back = dir.filePath(QStringLiteral("back.bin"));
    const auto compiled =
        tool({QStringLiteral("skin"), QStringLiteral("compile"), work + QStringLiteral("/skin.txt"),
              QStringLiteral("--output"), back});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err.constData();
    // Equal bytes show that nothing was lost on the way, the picture data and the plain binary
    // value included.
    EXPECT_EQ(testsupport::readFileBytes(back), testsupport::readFileBytes(original));

    // Without --images the pictures stay hexadecimal in the text.
    const auto hex = tool({QStringLiteral("skin"), QStringLiteral("decompile"), original});
    // This form stands alone: the text needs no picture files beside it.
    ASSERT_EQ(hex.exitCode, 0);
    EXPECT_FALSE(hex.out.contains("{picture"));
}
