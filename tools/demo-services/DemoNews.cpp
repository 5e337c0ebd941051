/*
 * Serves a small news site from memory over a local HTTP server. The two pages are encoded to GBK
 * and the banner is drawn once, at construction; after that each request is answered by matching
 * its path against a fixed set. The pages use relative links, so their names and the paths in
 * answer() must change together.
 */
#include "DemoNews.h"

#include <QBuffer>
#include <QImage>
#include <QStringEncoder>

namespace demo {

namespace {

const char kPage[] = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="gbk">
<title>龙城传说 · 新闻公告</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<h1>龙城传说 新闻公告</h1>
<img class="banner" src="banner.png" width="225" height="60" alt="端午活动">
<ul class="news">
<li><span class="date">06-01</span> 电信二区今晚 18:00 开放，首日经验双倍</li>
<li><span class="date">05-28</span> 端午活动：登录即送龙舟礼包</li>
<li><span class="date">05-20</span> 网通一区停机维护，预计两小时</li>
</ul>
<h2>服务器时间</h2>
<table class="times">
<tr><th>服务器</th><th>开放时间</th></tr>
<tr><td>电信一区</td><td>全天开放</td></tr>
<tr><td>电信二区</td><td>每日 18:00 起</td></tr>
<tr><td>网通一区</td><td>维护中</td></tr>
</table>
<p class="more"><a href="events.html">查看全部活动 &raquo;</a></p>
</body>
</html>
)";

const char kEvents[] = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="gbk"><title>全部活动</title></head>
<body><h1>全部活动</h1><p>端午活动、开服活动与周末双倍经验。</p></body></html>
)";

const char kStyle[] =
    R"(body { margin: 6px 8px; font-size: 12px; color: #e8dcc0; background: #1c1510; }
h1 { font-size: 15px; color: #f0c060; margin: 0 0 6px; padding-bottom: 3px;
     border-bottom: 1px solid #6a5030; }
h2 { font-size: 13px; color: #f0c060; margin: 8px 0 4px; }
.banner { display: block; margin: 0 0 4px; border: 1px solid #6a5030; }
ul.news { margin: 0; padding-left: 16px; }
ul.news li { margin: 3px 0; }
.date { color: #b09060; }
table.times { border-collapse: collapse; width: 100%; }
table.times th, table.times td { border: 1px solid #5a4428; padding: 2px 4px; text-align: left; }
table.times th { background: #3a2a18; color: #f0c060; }
.more { margin: 8px 0 2px; text-align: right; }
a { color: #7fc8ff; }
)";

// The literals are UTF-8 in the source, while the pages declare gbk in their meta tag; the two
// must agree or the Chinese text shows garbled.
QByteArray gbk(const char* utf8) {
    QStringEncoder encoder("GBK");
    return encoder(QString::fromUtf8(utf8));
}

// A banner drawn pixel by pixel (the services have no window system for a
// painter): a sun over a boat on a river, on the skin's dark red.
QByteArray bannerPicture() {
    QImage image(240, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Darkens downwards, from 138 in the top row to 60 in the last: 63 * 80 / 64 is 78 in
            // whole numbers.
            const int shade = 138 - y * 80 / 64;
            QRgb colour = qRgb(shade, shade / 4, shade / 5);
            const int sunX = x - 196, sunY = y - 22;
            const int boatX = x - 105, boatY = y - 44;
            // The order decides what covers what. The river test comes before the boat's, so the
            // hull, half an ellipse 75 pixels to each side of x = 105, shows only in rows 44 to
            // 49.
            if (sunX * sunX + sunY * sunY <= 14 * 14)
                colour = qRgb(0xf0, 0xc0, 0x60);
            else if (y >= 50)
                colour = qRgb(0x20, 0x60, 0x58);
            else if (boatY >= 0 && boatX * boatX * 16 + boatY * boatY * 300 <= 75 * 75 * 16)
                colour = qRgb(0xd0, 0x90, 0x30);
            image.setPixel(x, y, colour);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The handler reads the three byte arrays through this, so m_http is declared after them: it
// starts once they are filled and is destroyed first.
DemoNews::DemoNews(quint16 port)
    : m_page(gbk(kPage)), m_events(gbk(kEvents)), m_picture(bannerPicture()),
      m_http([this](const peers::ReceivedRequest& request) { return answer(request); }, port) {}

// The closing slash matters: without it a browser would resolve style.css to /style.css, which
// answer() meets with a 404.
QString DemoNews::pageUrl() const {
    return m_http.baseUrl() + QStringLiteral("/news/");
}

peers::FakeHttpServer::Reply DemoNews::answer(const peers::ReceivedRequest& request) const {
    const QString path = request.url().path();
    // The page names its charset in a <meta>, not in the header.
    if (path == u"/news/" || path == u"/news/index.html")
        return {200, m_page, "text/html"};
    if (path == u"/news/events.html")
        return {200, m_events, "text/html"};
    // The style sheet is plain ASCII, the same bytes in GBK, so it needs no conversion.
    if (path == u"/news/style.css")
        return {200, QByteArray(kStyle), "text/css"};
    if (path == u"/news/banner.png")
        return {200, m_picture, "image/png"};
    return {404, QByteArrayLiteral("not found"), "text/plain"};
}

} // namespace demo
