#include "FuzzInput.h"
#include "page/PageCharset.h"
#include "page/PageDocument.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

// An operator's page as hostile as it gets: its bytes up to the first NUL are
// the page, the rest its style sheet. It is decoded, built, laid out at two
// widths, painted, clicked and hovered as the launcher would.
// The application and Qt's font caches live as long as the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QGuiApplication\nleak:libQt6Gui\nleak:libfontconfig\nleak:libfreetype\n"
           "leak:libharfbuzz\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzBytes(data, size).toByteArray();
    const qsizetype split = input.indexOf('\0');
    const QByteArray html = split < 0 ? input : input.left(split);
    const QByteArray css = split < 0 ? QByteArray() : input.mid(split + 1);

    const QUrl address(QStringLiteral("http://news.example/page/"));
    const page::DecodedText text = page::decodePage(html, "text/html");
    const QHash<QUrl, QString> sheets{{address.resolved(QUrl(QStringLiteral("style.css"))),
                                       page::decodeStyleSheet(css, "text/css", text.charset)}};
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(14);
    auto made = page::PageDocument::create(text.text, address, sheets, font);
    if (!made)
        return 0;
    page::PageDocument& document = **made;
    for (const QUrl& picture : document.pictures()) {
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        document.setPicture(picture, image);
    }
    QImage canvas(160, 120, QImage::Format_ARGB32);
    for (const int width : {160, 37}) {
        document.layout(QSize(width, 120), 1.0);
        QPainter painter(&canvas);
        document.paint(painter, QRect(0, 0, 160, 120));
    }
    bool repaint = false;
    document.hover(QPoint(5, 5), repaint);
    document.click(QPoint(5, 5));
    document.leave();
    return 0;
}
