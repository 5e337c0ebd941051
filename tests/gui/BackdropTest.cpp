/*
 * Checks how a splash backdrop and the main window work as a pair: one skin loaded into both,
 * alpha images drawn on the backdrop, and moves that carry over. skinStream compiles skin text to
 * the bytes that LoadFromSkinData reads. The remaining tests hand it cut, meaningless or failed
 * input, or call the backdrop's tick directly.
 */
#include "skin/ComponentText.h"
#include "support/RunLogCapture.h"
#include "ui/Labels.h"
#include "ui/SplashForm.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

using namespace ui;

namespace {

QByteArray skinStream(const QTemporaryDir& dir) {
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(0, 128, 255, 128)); // half transparent
    // Saved before the text is compiled, because {picture 'glass.png'} is looked up in the folder
    // passed to componentFromText.
    picture.save(dir.filePath(QStringLiteral("glass.png")));
    const auto root = componentFromText(QStringLiteral(R"(object F: TMainForm
  ClientWidth = 200
  ClientHeight = 100
  object Glass: TuImage
    Left = 10
    Top = 10
    Width = 40
    Height = 30
    Picture.Data = {picture 'glass.png'}
  end
  object HiddenGlass: TuImage
    Left = 100
    Top = 10
    Width = 40
    Height = 30
    Visible = False
    Picture.Data = {picture 'glass.png'}
  end
  object Caption: TuLable
    Caption = 'x'
  end
end
)"),
                                        dir.path());
    EXPECT_TRUE(root.ok());
    return writeComponentStream(*root);
}

} // namespace

TEST(Backdrop, CarriesTheAlphaImagesAndMovesWithTheMainWindow) {
    QTemporaryDir dir;
    TMainForm main;
    TSplashForm_Login_VokM2 backdrop(&main);
    ASSERT_TRUE(backdrop.drawsAlpha()); // the offscreen screen shows 32 bits per pixel
    LoadFromSkinData(main, backdrop, skinStream(dir));
    EXPECT_TRUE(main.SkinLoaded);
    EXPECT_EQ(backdrop.geometry(), main.geometry());
    EXPECT_EQ(main.findChild<TuImage*>(QStringLiteral("Glass"))->tag(), kBackdropTag);
    EXPECT_EQ(main.findChild<TuImage*>(QStringLiteral("HiddenGlass"))->tag(), 0);
    // The visible image is drawn with its own alpha; the hidden one is not drawn.
    EXPECT_EQ(qAlpha(backdrop.image().pixel(20, 20)), 128);
    // Point (110, 20) lies inside HiddenGlass, which spans 100 to 139 across and 10 to 39 down, so
    // the zero alpha comes from Visible = False and not from a miss.
    EXPECT_EQ(qAlpha(backdrop.image().pixel(110, 20)), 0);

    backdrop.show();
    EXPECT_TRUE(main.isVisible());
    // One window for the task bar and the focus: the backdrop owns the main window.
    EXPECT_TRUE(backdrop.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    ASSERT_TRUE(main.windowHandle());
    EXPECT_EQ(main.windowHandle()->transientParent(), backdrop.windowHandle());
    backdrop.move(backdrop.pos() + QPoint(30, 20));
    QApplication::processEvents();
    EXPECT_EQ(main.pos(), backdrop.pos());
    // The link works in both directions: here the main window leads and the backdrop follows.
    main.move(main.pos() + QPoint(-50, 5));
    QApplication::processEvents();
    EXPECT_EQ(backdrop.pos(), main.pos());
}

TEST(Backdrop, TimerReapsClientsThenMakesTheDeferredConnection) {
    TMainForm main;
    TSplashForm_Login_VokM2 backdrop(&main);
    // Both callbacks append to one list, so the comparison checks their order and that each ran
    // once.
    QStringList calls;
    backdrop.reapEndedClients = [&] { calls.append(QStringLiteral("reap")); };
    backdrop.deferredConnection = [&] { calls.append(QStringLiteral("connect")); };
    backdrop.tick();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("reap"), QStringLiteral("connect")}));
}

TEST(Backdrop, ADamagedSkinKeepsWhatWasRead) {
    QTemporaryDir dir;
    const QByteArray stream = skinStream(dir);
    TMainForm main;
    TSplashForm_Login_VokM2 backdrop(&main);
    // The cut takes only the last 30 bytes, so the form's size and the first image come before it.
    LoadFromSkinData(main, backdrop, stream.left(stream.size() - 30));
    EXPECT_TRUE(main.SkinLoaded);
    EXPECT_EQ(main.size(), QSize(200, 100));
    EXPECT_NE(main.findChild<TuImage*>(QStringLiteral("Glass")), nullptr);
    TMainForm empty;
    LoadFromSkinData(empty, backdrop, QByteArray("garbage"));
    EXPECT_TRUE(empty.controls().isEmpty());
}

TEST(Backdrop, ASkinThatCannotBeReadLeavesTheBareWindowAndSaysWhyOnce) {
    testsupport::RunLogCapture log;
    TMainForm main;
    TSplashForm_Login_VokM2 backdrop(&main);
    LoadFromSkinData(main, backdrop,
                     base::Result<QByteArray>::failure(QStringLiteral("no skin appended")));
    EXPECT_TRUE(main.SkinLoaded);
    EXPECT_TRUE(main.controls().isEmpty());
    // Comparing the whole list of lines also fails if the reason is logged twice.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("读取皮肤失败 no skin appended")});
}
