// Skins arrive inside files players download: damaged or hostile values must
// be bounded, and what an operator authored must show as authored.
#include "skin/ComponentStream.h"
#include "skin/ComponentText.h"
#include "skin/SkinData.h"
#include "ui/ActionButtons.h"
#include "ui/Edits.h"
#include "ui/ImageButton.h"
#include "ui/Labels.h"
#include "ui/MainForm.h"
#include "ui/SkinLimits.h"
#include "ui/SkinValues.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace ui;

namespace {

// Uses the 64-bit type for small numbers too, so that the same helper can carry values such as
// 2^40 that do not fit an int.
StreamValue integer(qint64 v) {
    StreamValue value;
    value.type = ValueType::Int64;
    value.integer = v;
    return value;
}

StreamComponent control(const char* className, const char* name,
                        QList<StreamProperty> properties = {}) {
    StreamComponent c;
    c.className = className;
    c.name = name;
    c.properties = std::move(properties);
    return c;
}

// The window as the launcher loads it: the stream written and read back.
std::unique_ptr<TMainForm> loadStream(const StreamComponent& root,
                                      StreamReadResult* read = nullptr) {
    const StreamReadResult result = readComponentStream(writeComponentStream(root));
    auto form = std::make_unique<TMainForm>();
    // Loads whatever root the reader returned, without looking at its `complete` flag, so skins
    // that were cut short reach the form too.
    form->LoadFromComponent(result.root);
    if (read)
        *read = result;
    return form;
}

// The buffer writes into `bytes` and has to be open before save() can use it.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(HostileSkin, GeometryIsClampedToSaneBounds) {
    // Each row overrides one property of a 100x30 label at x 0. The low 32 bits of 2^40 and of
    // -2^33 are zero, so a value narrowed to int before it was clamped would come out as 0 and not
    // as the limit the row expects.
    const struct {
        const char* property;
        qint64 value;
        int width, height, left;
    } cases[] = {
        {"Width", 0x7fffffff, limits::kMaxExtent, 30, 0},
        {"Width", -5, 0, 30, 0},
        {"Height", qint64(1) << 40, 100, limits::kMaxExtent, 0},
        {"Left", -(qint64(1) << 33), 100, 30, -limits::kMaxPosition},
    };
    for (const auto& c : cases) {
        StreamComponent root = control("TMainForm", "F");
        // The row's property follows the ordinary ones, so "Width" or "Height" can occur twice and
        // the later value has to win: for -5 the expected width is 0, not 100.
        root.children.append(control(
            "TuLable", "L",
            {{"Width", integer(100)}, {"Height", integer(30)}, {c.property, integer(c.value)}}));
        const auto form = loadStream(root);
        const QWidget* label = form->findChild<QWidget*>(QStringLiteral("L"));
        ASSERT_TRUE(label) << c.property;
        EXPECT_EQ(label->width(), c.width) << c.property << " " << c.value;
        EXPECT_EQ(label->height(), c.height) << c.property << " " << c.value;
        EXPECT_EQ(label->x(), c.left) << c.property << " " << c.value;
    }

    StreamComponent huge = control(
        "TMainForm", "F", {{"ClientWidth", integer(30000)}, {"ClientHeight", integer(30000)}});
    const auto form = loadStream(huge);
    EXPECT_EQ(form->size(), QSize(limits::kMaxExtent, limits::kMaxExtent));
}

TEST(HostileSkin, TooManyControlsStopAtTheCap) {
    StreamComponent root = control("TMainForm", "F");
    // The controls all share one name, so the test also needs repeated names to be loaded as
    // separate controls until the cap is reached.
    for (int i = 0; i < 40000; ++i)
        root.children.append(control("TuLable", "L"));
    const auto form = loadStream(root);
    EXPECT_EQ(form->controls().size(), limits::kMaxComponents);
}

TEST(HostileSkin, AnOverlongListIsCutAndTheRestOfTheSkinStillLoads) {
    StreamValue list;
    list.type = ValueType::List;
    for (int i = 0; i < 20000; ++i)
        list.list.append(integer(i));
    StreamComponent root = control("TMainForm", "F", {{"Strings", list}});
    // Comes after the long list in the stream, so it can load correctly just when the reader steps
    // over the dropped items and finds its place again.
    root.children.append(control("TuLable", "After", {{"Width", integer(77)}}));

    StreamReadResult read;
    const auto form = loadStream(root, &read);
    EXPECT_FALSE(read.complete);
    EXPECT_TRUE(read.error.contains(QStringLiteral("dropped"))) << read.error.toStdString();
    // Fatal, because the next line reads the first property.
    ASSERT_EQ(read.root.properties.size(), 1);
    EXPECT_EQ(read.root.properties[0].value.list.size(), limits::kMaxListItems);
    const QWidget* after = form->findChild<QWidget*>(QStringLiteral("After"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->width(), 77);
}

TEST(HostileSkin, ASkinOfTooManyValuesStopsReading) {
    StreamComponent root = control("TMainForm", "F");
    // 80 lists of 4000 make 320,000 values. They are spread over many properties so that the total
    // is what stops the reading, as the limit quoted in the error confirms.
    for (int p = 0; p < 80; ++p) {
        StreamValue list;
        list.type = ValueType::List;
        for (int i = 0; i < 4000; ++i)
            list.list.append(integer(i));
        root.properties.append({"P" + QByteArray::number(p), list});
    }
    const StreamReadResult read = readComponentStream(writeComponentStream(root));
    EXPECT_FALSE(read.complete);
    EXPECT_TRUE(read.error.contains(QString::number(limits::kMaxStreamElements)))
        << read.error.toStdString();
    qint64 kept = 0;
    for (const StreamProperty& p : read.root.properties)
        kept += p.value.list.size();
    // An upper bound and not an exact count, since the sum covers list items alone.
    EXPECT_LE(kept, limits::kMaxStreamElements);
}

TEST(HostileSkin, OversizedPicturesAndInflatedDataAreRefused) {
    // One pixel too wide but just 2 high: the area is tiny, so the refusal has to come from the
    // length of a side.
    EXPECT_TRUE(limits::decodePicture(png(QImage(limits::kMaxExtent + 1, 2, QImage::Format_RGB32)))
                    .isNull());
    // The counterpart that must decode; without it, a helper that produced broken PNG data would
    // make the refusal above pass.
    EXPECT_FALSE(limits::decodePicture(png(QImage(64, 2, QImage::Format_RGB32))).isNull());
    // A GIF with a 3x2 frame on a 3x47119 screen: its reader announces the
    // frame and decodes the screen.
    EXPECT_TRUE(
        limits::decodePicture(
            QByteArray::fromBase64("R0lGODlhAwAPuPG4YTtCAAAA//8A/wAAACH5BAAAAAAALAAAAAADAAIAfAAE"
                                   "BF5eXl5eXl5eXl5eAwAPAPEAAP8AAAAA//8AXl5eXl5eXl5eXl5eXl5eXl5e"
                                   "Xl4EAQUAOw=="))
            .isNull());

    // A few hundred kilobytes that inflate past the cap.
    const QByteArray zeros(limits::kMaxInflatedSkin + 1024, '\0');
    // compress() reads `size` as the room available and overwrites it with the length used, so it
    // starts at the worst case that compressBound() gives.
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    QByteArray compressed(static_cast<qsizetype>(size), '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
                       reinterpret_cast<const Bytef*>(zeros.constData()),
                       static_cast<uLong>(zeros.size())),
              Z_OK);
    // Cuts off the unused end of the buffer, so that the data is a plain zlib stream and its
    // inflated size is the one thing left to object to.
    compressed.resize(static_cast<qsizetype>(size));
    EXPECT_FALSE(inflateZlib(compressed).ok());
}

TEST(HostileSkin, LabelsShowTheirTextAsPlainText) {
    TuInfLable label;
    // A QLabel left to detect the format itself would take these tags for rich text and hide them.
    label.showStatus(QStringLiteral("<b>维护</b> < 10 分钟"), Qt::red);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), QStringLiteral("<b>维护</b> < 10 分钟"));
}

TEST(HostileSkin, FontColoursAndTheKeyColourShowAsAuthored) {
    QTemporaryDir dir;
    // A button picture: magenta (the key colour) on the left half, blue on the right.
    QImage picture(20, 10, QImage::Format_RGB32);
    // Blue everywhere first; the loop then turns columns 0 to 9 magenta, so x 2 lies in the key
    // colour and x 15 outside it.
    picture.fill(QColor(0, 0, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixelColor(x, y, QColor(255, 0, 255));
    picture.save(dir.filePath(QStringLiteral("b.png")));

    const auto root = componentFromText(QStringLiteral(R"(object F: TMainForm
  TransparentColor = True
  TransparentColorValue = clFuchsia
  object Id: TuIDEdit
    Font.Color = clWhite
    Color = clBlack
  end
  object B: TuStartBtton
    Width = 20
    Height = 10
    Picture = {picture 'b.png'}
  end
end)"),
                                        dir.path());
    ASSERT_TRUE(root.ok()) << root.error().toStdString();
    TMainForm form;
    form.LoadFromComponent(*root);

    const auto* edit = form.findChild<TuIDEdit*>(QStringLiteral("Id"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::white));

    auto* button = form.findChild<TuStartBtton*>(QStringLiteral("B"));
    ASSERT_TRUE(button);
    // Needs an alpha channel and a transparent start, so that a pixel the button leaves out reads
    // as alpha 0.
    QImage shown(button->size(), QImage::Format_ARGB32);
    shown.fill(Qt::transparent);
    button->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren); // no background
    EXPECT_EQ(shown.pixelColor(2, 5).alpha(), 0);                       // key colour: see-through
    EXPECT_EQ(shown.pixelColor(15, 5), QColor(0, 0, 255));              // the rest as drawn
    // A shape button: the see-through half takes no clicks.
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, button, [&] { ++clicks; });
    // Sent directly to the button, so the window system takes no part in deciding what was hit and
    // the button itself has to turn the click down.
    const auto click = [&](QPoint at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(button, &event);
        }
    };
    click(QPoint(2, 5));
    EXPECT_EQ(clicks, 0);
    // Also shows that the helper does produce clicks, without which the zero above would prove
    // nothing.
    click(QPoint(15, 5));
    EXPECT_EQ(clicks, 1);
}

TEST(HostileSkin, TheResolutionBoxAndTheBackdropPaintAsTheSkinSays) {
    QTemporaryDir dir;
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(dir.filePath(QStringLiteral("red.png")));
    // Parses the text directly, without the trip through the stream. The expectation is non-fatal
    // because the lambda returns a value.
    const auto loaded = [&](const QString& text) {
        const auto root = componentFromText(text, dir.path());
        EXPECT_TRUE(root.ok()) << root.error().toStdString();
        auto form = std::make_unique<TMainForm>();
        form->LoadFromComponent(*root);
        return form;
    };
    // The drop button's picture is the box's own painting, only without a 3-D border.
    for (const bool ctl3d : {true, false}) {
        const auto form =
            loaded(QStringLiteral(R"(object F: TMainForm
  object R: TuResolutionCombobox
    Width = 100
    Height = 24
    ButtonPicture = {picture 'red.png'}
    Ctl3D = %1
  end
end)")
                       .arg(ctl3d ? QStringLiteral("True") : QStringLiteral("False")));
        auto* box = form->findChild<QWidget*>(QStringLiteral("R"));
        ASSERT_TRUE(box);
        // Column 90 of 100 at half height lies at the right end, where the drop button is. The
        // pixel has to be red without the 3-D border and must not be red with it, so both
        // directions are checked.
        EXPECT_EQ(box->grab().toImage().pixelColor(90, 12) == QColor(Qt::red), !ctl3d) << ctl3d;
    }

    // A stretched backdrop picture is drawn at the bitmap's own size.
    const auto form = loaded(QStringLiteral(R"(object F: TMainForm
  object I: TuImage
    Width = 40
    Height = 40
    Stretch = True
    Picture.Data = {picture 'red.png'}
  end
end)"));
    // Done before the backdrop is read, since that picture is the one examined.
    form->moveAlphaImagesToBackdrop();
    const QImage backdrop = form->backdropImage();
    // The bitmap is 10x10 in a 40x40 control: (5, 5) lies inside both, while (30, 30) lies inside
    // the control alone and would be red if the picture were stretched.
    EXPECT_EQ(backdrop.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(backdrop.pixelColor(30, 30).alpha(), 0);
}

TEST(HostileSkin, AtRatioTwoPicturesAreSmoothNotPixelDoubled) {
    QTemporaryDir dir;
    // Column x has the grey value x * 4, from 0 to 252, so neighbouring columns differ by 4 and a
    // smooth enlargement has values to put between them.
    QImage ramp(64, 8, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            ramp.setPixelColor(x, y, QColor(x * 4, x * 4, x * 4));
    ramp.save(dir.filePath(QStringLiteral("ramp.png")));
    const auto root = componentFromText(QStringLiteral(R"(object F: TMainForm
  ClientWidth = 64
  ClientHeight = 16
  object I: TuImage
    Width = 64
    Height = 8
    Picture.Data = {picture 'ramp.png'}
  end
  object B: TuImageButton
    Top = 8
    Width = 64
    Height = 8
    Picture = {picture 'ramp.png'}
  end
end)"),
                                        dir.path());
    ASSERT_TRUE(root.ok()) << root.error().toStdString();
    TMainForm form;
    form.LoadFromComponent(*root);
    const QImage picture = form.composed(2);
    ASSERT_EQ(picture.size(), QSize(128, 32));
    // At ratio 2 the image covers rows 0 to 15 and the button rows 16 to 31, so 8 and 24 lie well
    // inside each.
    for (const int y : {8, 24}) { // the image, then the button
        int pairsDiffering = 0;
        // Pixel doubling would give columns x and x + 1 the same colour for an even x, and the
        // count would stay at 0. The loop compares 54 such pairs, away from the edges, and asks
        // for more than 40 to differ, which leaves room for some that round to equal values.
        for (int x = 10; x < 118; x += 2)
            pairsDiffering += picture.pixelColor(x, y) != picture.pixelColor(x + 1, y) ? 1 : 0;
        EXPECT_GT(pairsDiffering, 40) << "row " << y;
    }
}
