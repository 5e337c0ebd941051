/*
 * Drives the browser control against a fake HTTP server and checks what it shows, what it fetches
 * and what it passes on to the application. The fixture answers from a map of paths to replies,
 * with a 404 for a path that is not in it, and puts a recording application in place of the real
 * one. Loading is asynchronous, so the tests wait for loadFinished or for an expected state before
 * they look. The server's request list then shows both what was fetched and what was left alone.
 */
#include "page/PageLimits.h"
#include "peers/FakeHttpServer.h"
#include "support/RunLogCapture.h"
#include "support/Wait.h"
#include "ui/IuApplication.h"
#include "ui/PageView.h"
#include "ui/WebBrowser.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace ui;
using peers::FakeHttpServer;

namespace {

// Records what the page asks of the controller: only OpenURL may come.
class RecordingApplication : public IuApplication {
public:
    void StartGame() override { calls.append(QStringLiteral("StartGame")); }
    void CloseApp() override { calls.append(QStringLiteral("CloseApp")); }
    void ShowNewAccount() override { calls.append(QStringLiteral("ShowNewAccount")); }
    // append returns nothing, so the comma expression records the call and then supplies 0 as the
    // result.
    int ShowChangePassword() override { return calls.append(QStringLiteral("Change")), 0; }
    int ShowGetBackPassword() override { return calls.append(QStringLiteral("GetBack")), 0; }
    void OpenURL(const QString& url) override { calls.append(QStringLiteral("OpenURL ") + url); }
    void ShowSettings() override { calls.append(QStringLiteral("ShowSettings")); }
    void OpenDownload() override { calls.append(QStringLiteral("OpenDownload")); }
    void DropResolutionList() override { calls.append(QStringLiteral("DropResolutionList")); }
    void ShowPhoneRegister() override { calls.append(QStringLiteral("ShowPhoneRegister")); }
    void SetLoginPasswd() override { calls.append(QStringLiteral("SetLoginPasswd")); }
    void LoginQueryQQandWXUrl(int) override { calls.append(QStringLiteral("QQandWX")); }
    void Start360() override { calls.append(QStringLiteral("Start360")); }
    // Kept in call order and compared as a whole list, so one unexpected call from the page is
    // enough to fail a test.
    QStringList calls;
};

// PNG is lossless, so the exact colour can be found again by pixelsOf once the page has drawn the
// picture.
QByteArray png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes a position in the widget's own coordinates. sendEvent delivers at once, so the handlers
// have run by the time this returns. The release names no button as still held, as a real one
// would.
void clickAt(QWidget* widget, QPoint at) {
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Counts exact matches only; a pixel blended by scaling or smoothing is left out.
int pixelsOf(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// Members are destroyed in reverse order, so m_browser goes first, while the server, the reply map
// and the recorder it may still use exist.
class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        setApplication(&m_app);
        m_server.setHandler([this](const peers::ReceivedRequest& request) {
            // Looks up the path alone, so a query string makes no difference to the reply.
            const auto found = m_files.constFind(request.url().path());
            return found == m_files.constEnd()
                       ? FakeHttpServer::Reply(404, QByteArrayLiteral("missing"), "text/plain")
                       : *found;
        });
        m_browser.resize(300, 400);
        m_browser.show();
    }
    // Runs before the members are destroyed, so the application pointer does not outlive m_app.
    void TearDown() override { setApplication(nullptr); }

    QString url(const QString& path) const { return m_server.baseUrl() + path; }
    void serve(const QString& path, const QByteArray& body, const QByteArray& type) {
        m_files.insert(path, FakeHttpServer::Reply(200, body, type));
    }
    // Opens `path` as the catalogue does and waits for the load to end.
    bool open(const QString& path) {
        bool ended = false;
        // Connected before the load starts, so that an early end is not missed.
        const auto connection = QObject::connect(&m_browser, &TuWebBrowser::loadFinished,
                                                 &m_browser, [&ended] { ended = true; });
        m_browser.setOpenUrl(url(path));
        m_browser.openSilently();
        const bool done = testsupport::waitUntil([&ended] { return ended; });
        // The lambda refers to the local flag, so the connection must not survive this call. The
        // result is false when the wait ran out before the load ended.
        QObject::disconnect(connection);
        return done;
    }
    QStringList requests() const { return m_server.requests(); }

    RecordingApplication m_app;
    FakeHttpServer m_server;
    QHash<QString, FakeHttpServer::Reply> m_files;
    TuWebBrowser m_browser;
};

TEST_F(WebPageTest, ShowsThePageWithItsCharsetStyleSheetAndPicture) {
    // The page is written as GBK but calls itself gb2312, and the reply header names no charset,
    // so the title comes out right only if the meta tag is honoured and read as GBK.
    QStringEncoder gbk("GBK");
    serve(QStringLiteral("/news/"),
          gbk(QStringLiteral("<html><head><meta charset=\"gb2312\"><title>新闻公告</title>"
                             "<link rel=\"stylesheet\" href=\"css/site.css\"></head><body>"
                             "<h1>开服公告</h1><img src=\"../pics/banner.png\"></body></html>")),
          "text/html");
    // Relative addresses resolve against /news/: "css/site.css" becomes /news/css/site.css, and
    // "../pics/banner.png" becomes /pics/banner.png.
    serve(QStringLiteral("/news/css/site.css"),
          QByteArrayLiteral("body { background: #102030; margin: 0 }"), "text/css");
    serve(QStringLiteral("/pics/banner.png"), png(QSize(40, 20), QColor(255, 0, 0)), "image/png");

    // The fixture's open() is not used, because the state before the load ends has to be seen too.
    m_browser.setOpenUrl(url(QStringLiteral("/news/")));
    m_browser.openSilently();
    // While it loads, the skin's backdrop shows through.
    EXPECT_EQ(m_browser.view(), nullptr);
    // One request each for the page, the style sheet and the picture.
    ASSERT_TRUE(testsupport::waitUntil([this] { return requests().size() == 3; }))
        << requests().join(u' ').toStdString();
    // A request that reached the server says nothing about drawing, so wait until red pixels
    // really appear.
    ASSERT_TRUE(testsupport::waitUntil([this] {
        return m_browser.pageView() && pixelsOf(m_browser.grab().toImage(), Qt::red) > 0;
    }));

    PageView* view = m_browser.pageView();
    EXPECT_EQ(view->geometry(), m_browser.rect());
    EXPECT_EQ(view->document().title(), QStringLiteral("新闻公告"));
    const QImage shown = m_browser.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A point near the bottom right corner, clear of the heading and the banner, must show the
    // style sheet's background.
    EXPECT_EQ(shown.pixelColor(shown.width() - 20, shown.height() - 5), QColor(0x10, 0x20, 0x30));
    // grab() works in device pixels: 40 by 20 gives 800 red pixels at a ratio of 1 and 3200 at a
    // ratio of 2. An equal count means the banner is neither scaled nor clipped.
    EXPECT_EQ(pixelsOf(shown, Qt::red),
              40 * 20 * shown.devicePixelRatio() * shown.devicePixelRatio());
}

TEST_F(WebPageTest, ALinkClickOpensThePlayersBrowserAndNothingElse) {
    serve(QStringLiteral("/page"),
          QByteArrayLiteral(
              "<html><head><script src=\"/script.js\"></script>"
              "<link rel=\"prefetch\" href=\"/prefetch\"></head>"
              "<body style=\"margin:0\" onload=\"location='/onload'\">"
              "<a href=\"events?id=1#top\" style=\"display:block;height:50px\">活动</a>"
              "<a href=\"javascript:location='/js'\" style=\"display:block;height:50px\">js</a>"
              "<a href=\"file:///etc/passwd\" style=\"display:block;height:50px\">file</a>"
              "<form action=\"/submit\" method=\"post\"><input name=\"a\" value=\"b\">"
              "<button type=\"submit\" style=\"display:block;height:50px\">go</button></form>"
              "<iframe src=\"/frame\"></iframe><script>fetch('/inline')</script>"
              "</body></html>"),
          "text/html");
    ASSERT_TRUE(open(QStringLiteral("/page")));
    PageView* view = m_browser.pageView();
    ASSERT_NE(view, nullptr);

    // With no body margin the three links fill 50 pixels each, so 25 hits the events link, 75 the
    // javascript one and 125 the file one; 175 and 210 fall below them, in the form.
    for (const int y : {210, 175, 125, 75, 25})
        clickAt(view->viewport(), QPoint(10, y));
    QApplication::processEvents();

    // "events?id=1#top" replaces the last part of /page and keeps its query and fragment. The
    // javascript and file links and the form must add no call.
    EXPECT_EQ(m_app.calls,
              QStringList{QStringLiteral("OpenURL ") + url(QStringLiteral("/events?id=1#top"))});
    // Only the page itself was ever fetched, and it still shows.
    EXPECT_EQ(requests(), QStringList{QStringLiteral("/page")});
    // The same view object means that no click replaced or reloaded the page.
    EXPECT_EQ(m_browser.pageView(), view);
}

TEST_F(WebPageTest, APageThatCannotShowLeavesTheLinkAndSaysWhyInTheRunLog) {
    // One byte over the limit, the smallest page that must be turned away for its size.
    serve(QStringLiteral("/large"), QByteArray(page::limits::kMaxPageBytes + 1, 'x'), "text/html");
    QByteArray deep;
    // Counting from 0 up to and including the limit opens one div more than the limit allows.
    for (int level = 0; level <= page::limits::kMaxNesting; ++level)
        deep += "<div>";
    serve(QStringLiteral("/deep"), deep, "text/html");
    for (const char* path : {"/missing", "/large", "/deep"}) {
        SCOPED_TRACE(path);
        // Made anew in each round, so the count below covers this page alone.
        const testsupport::RunLogCapture log;
        ASSERT_TRUE(open(QString::fromLatin1(path)));
        // loadFinished comes for a failed load too; the view is then a label holding the address
        // instead of a PageView.
        auto* link = qobject_cast<QLabel*>(m_browser.view());
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->text().contains(url(QString::fromLatin1(path))));
        EXPECT_EQ(log.lines()
                      .filter(QStringLiteral("网页载入失败 ") + url(QString::fromLatin1(path)))
                      .size(),
                  1)
            << log.lines().join(u'\n').toStdString();
    }
}

TEST_F(WebPageTest, KeepsWithinTheResourceLimits) {
    QByteArray body = "<html><body>";
    for (int i = 0; i < page::limits::kMaxResources + 6; ++i)
        body += "<img src=\"/pic" + QByteArray::number(i) + ".png\">";
    // The page now names seven pictures more than the limit. With a limit of 10, that is 17
    // pictures but only 11 requests, counting the page itself.
    body += "<img src=\"/huge.png\"></body></html>";
    serve(QStringLiteral("/many"), body, "text/html");
    for (int i = 0; i < page::limits::kMaxResources + 6; ++i)
        serve(QStringLiteral("/pic%1.png").arg(i), png(QSize(2, 2), Qt::blue), "image/png");
    ASSERT_TRUE(open(QStringLiteral("/many")));
    // Going over the limit costs the page some pictures, but it is still shown.
    EXPECT_NE(m_browser.pageView(), nullptr);
    EXPECT_EQ(requests().size(), 1 + page::limits::kMaxResources);
}

TEST_F(WebPageTest, LoadsAgainOnlyForANewAddressOrAfterALongMinimise) {
    serve(QStringLiteral("/a"), QByteArrayLiteral("<p>a</p>"), "text/html");
    serve(QStringLiteral("/b"), QByteArrayLiteral("<p>b</p>"), "text/html");
    ASSERT_TRUE(open(QStringLiteral("/a")));
    // The catalogue names the same page again when the fetched server list arrives.
    m_browser.openSilently();
    // Gives an unwanted second load the chance to start before the requests are counted.
    QApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/a")), 1);

    // Minimised for a moment: the page stays as it is.
    m_browser.window()->showMinimized();
    m_browser.window()->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/a")), 1);

    // Minimised for longer than the limit: loaded afresh.
    m_browser.setRefreshAfterHidden(std::chrono::milliseconds(50));
    m_browser.window()->showMinimized();
    // The condition never holds, so this is a plain wait of 100 ms, twice the limit just set.
    testsupport::waitUntil([] { return false; }, 100);
    m_browser.window()->showNormal();
    EXPECT_TRUE(testsupport::waitUntil(
        [this] { return m_server.requestCount(QStringLiteral("/a")) == 2; }));

    ASSERT_TRUE(open(QStringLiteral("/b")));
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/b")), 1);
}

} // namespace
