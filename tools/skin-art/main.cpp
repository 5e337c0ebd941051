// Draws the pictures of the demo skin: a rounded window body with a soft
// shadow, button faces in their four states, a check switch and a drop arrow.
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// The margin in pixels on each side of the body that the shadow needs. A picture of 766 by 468
// leaves a body of 738 by 440.
constexpr int kShadow = 14;

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and what the shapes leave uncovered must stay
    // transparent.
    image.fill(Qt::transparent);
    return image;
}

// Paints from back to front: shadow, body, glow, line, panels. Each layer covers or tints the ones
// before it, so the order matters.
QImage background(int w, int h) {
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow: rings of falling opacity around the body.
    for (int i = kShadow; i > 0; --i) {
        p.setPen(Qt::NoPen);
        // Alpha grows from 6 at the outermost ring (i = 14) to 32 at the innermost (i = 1). Each
        // ring is a filled shape over the larger ones, so the darkness also adds up towards the
        // body.
        p.setBrush(QColor(0, 0, 0, 6 + (kShadow - i) * 2));
        // The 3 lowers the top edge and is taken off the height again, so the bottom edge stays on
        // the canvas: the outermost ring runs from y = 3 to y = h.
        p.drawRoundedRect(
            QRectF(kShadow - i, kShadow - i + 3, w - 2 * (kShadow - i), h - 2 * (kShadow - i) - 3),
            18 + i, 18 + i);
    }
    const QRectF body(kShadow, kShadow, w - 2 * kShadow, h - 2 * kShadow);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, QColor(24, 38, 68));
    fill.setColorAt(1, QColor(10, 16, 30));
    p.setBrush(fill);
    p.setPen(QPen(QColor(212, 175, 95), 1.5));
    p.drawRoundedRect(body, 18, 18);
    // A glow behind the title and a band under it.
    QRadialGradient glow(body.left() + 160, body.top() + 30, 220);
    glow.setColorAt(0, QColor(212, 175, 95, 70));
    // The same colour with alpha 0, so the glow fades out without shifting in hue.
    glow.setColorAt(1, QColor(212, 175, 95, 0));
    p.setBrush(glow);
    p.setPen(Qt::NoPen);
    // Filling the body's own shape keeps the glow within the rounded corners.
    p.drawRoundedRect(body, 18, 18);
    p.setPen(QPen(QColor(212, 175, 95, 120), 1));
    p.drawLine(QPointF(body.left() + 20, body.top() + 52),
               QPointF(body.right() - 20, body.top() + 52));
    // Panels behind the tree, the page and the account form.
    p.setBrush(QColor(255, 255, 255, 18));
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // The panels have fixed places and don't follow `w` and `h`. Measured from the body's left
    // edge they span 16 to 236, 250 to 530 and 544 to 722, which leaves gaps of 14 and, in a body
    // 738 wide, a margin of 16 on both sides.
    p.drawRoundedRect(QRectF(kShadow + 16, kShadow + 66, 220, 270), 10, 10);
    p.drawRoundedRect(QRectF(kShadow + 250, kShadow + 66, 280, 270), 10, 10);
    p.drawRoundedRect(QRectF(kShadow + 544, kShadow + 66, 178, 270), 10, 10);
    return image;
}

// One button face; `state` 0 normal, 1 hovered, 2 pressed, 3 disabled.
QImage button(int w, int h, QColor base, int state) {
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Hovering brightens only the top colour and pressing darkens only the bottom one.
    QColor top = base.lighter(state == 1 ? 140 : 120), bottom = base.darker(state == 2 ? 150 : 115);
    if (state == 3) {
        top = QColor(110, 110, 110);
        bottom = QColor(70, 70, 70);
    }
    QLinearGradient fill(0, 0, 0, h);
    // A pressed face turns the gradient over, dark above light, so that it looks sunken.
    fill.setColorAt(0, state == 2 ? bottom : top);
    fill.setColorAt(1, state == 2 ? top : bottom);
    p.setBrush(fill);
    p.setPen(QPen(state == 3 ? QColor(90, 90, 90) : base.lighter(170), 1));
    // The half-pixel inset puts the 1-pixel outline on pixel centres, where it stays sharp and
    // isn't cut off at the edge. The radius depends on the height alone, so wide and narrow faces
    // of one height share their corners.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 3.0, h / 3.0);
    return image;
}

// Draws a white mark over a button() face, so the state shows only in the face behind it. With
// size 22 the mark runs from 6.6 to 15.4; it is two diagonals for a cross and otherwise one bar at
// half height.
QImage glyph(int size, QColor color, bool cross, int state) {
    QImage image = button(size, size, color, state);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    const double m = size * 0.3;
    if (cross) {
        p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
        p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    } else {
        p.drawLine(QPointF(m, size / 2.0), QPointF(size - m, size / 2.0));
    }
    return image;
}

QImage switchFace(bool on) {
    QImage image = canvas(150, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(on ? QColor(60, 140, 90) : QColor(90, 90, 110));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 4, 40, 16), 8, 8);
    p.setBrush(Qt::white);
    // The knob spans x = 24 to 36 when on and 2 to 14 when off, within a track 40 wide.
    p.drawEllipse(QRectF(on ? 24 : 2, 6, 12, 12));
    p.setPen(QColor(230, 230, 230));
    // Qt substitutes another font when this one isn't installed, so the lettering can differ
    // between machines.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(13);
    p.setFont(font);
    p.drawText(QRectF(48, 0, 102, 24), Qt::AlignVCenter,
               on ? QStringLiteral("密码登录") : QStringLiteral("短信登录"));
    return image;
}

QImage dropArrow() {
    QImage image = canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(212, 175, 95));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(13, 6), QPointF(8, 11)}));
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name) {
    // No format is passed, so Qt picks it from the ending of the file name.
    if (image.save(folder.filePath(name)))
        return true;
    std::fprintf(stderr, "skin-art: cannot write %s\n", qPrintable(folder.filePath(name)));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which chooses its platform when constructed. With
    // "offscreen" the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The constructor has already removed the options Qt itself understands from argc.
    if (argc != 2) {
        std::fputs("usage: skin-art OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder with its missing parents. If that fails, the saves below fail and report
    // it.
    folder.mkpath(QStringLiteral("."));
    // `ok` is combined with &=, which doesn't short-circuit, so one failed picture doesn't keep
    // the later ones from being written.
    bool ok = save(background(766, 468), folder, QStringLiteral("background.png"));
    const struct {
        const char* name;
        int w, h;
        QColor color;
    } faces[] = {
        {"start", 150, 44, QColor(200, 120, 30)}, {"small", 56, 26, QColor(50, 90, 150)},
        {"wide", 86, 26, QColor(50, 90, 150)},    {"phone", 150, 26, QColor(60, 120, 110)},
        {"qq", 56, 26, QColor(40, 120, 200)},     {"wechat", 56, 26, QColor(40, 160, 70)},
    };
    // The order must match the state numbers that button() takes.
    const char* states[] = {"normal", "hot", "down", "disabled"};
    for (const auto& face : faces)
        for (int state = 0; state < 4; ++state)
            ok &= save(button(face.w, face.h, face.color, state), folder,
                       QStringLiteral("%1_%2.png")
                           .arg(QLatin1String(face.name), QLatin1String(states[state])));
    for (int state = 0; state < 4; ++state) {
        ok &= save(glyph(22, QColor(170, 50, 50), true, state), folder,
                   QStringLiteral("close_%1.png").arg(QLatin1String(states[state])));
        ok &= save(glyph(22, QColor(70, 80, 110), false, state), folder,
                   QStringLiteral("minimize_%1.png").arg(QLatin1String(states[state])));
    }
    ok &= save(switchFace(true), folder, QStringLiteral("switch_on.png"));
    ok &= save(switchFace(false), folder, QStringLiteral("switch_off.png"));
    ok &= save(dropArrow(), folder, QStringLiteral("drop.png"));
    // 1 means that at least one picture couldn't be written; 2, above, is kept for wrong usage.
    return ok ? 0 : 1;
}
