/*
 * Checks how the bytes of a page or style sheet become text, and how deeply a page's elements
 * nest. For a page, a byte order mark outranks the header, the header outranks the meta tag, and
 * UTF-8 is the fallback. A style sheet ends instead with the charset of the page that uses it. The
 * nesting count takes a limit, so that a huge page need not be read to its end.
 */
#include "page/HtmlNesting.h"
#include "page/PageCharset.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace page;

namespace {

const QString kNotice = QStringLiteral("开服公告：电信二区");

QByteArray gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder(text);
}

TEST(PageCharset, TheHeaderThenTheMetaThenUtf8DecideThePagesText) {
    const QByteArray inGbk = gbk(kNotice);
    const QByteArray inUtf8 = kNotice.toUtf8();
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        QByteArray charset;
    };
    // The expected charset is the label itself in lower case and without quotes. A label that is
    // not known, such as "klingon", counts as none and leaves UTF-8.
    const Case cases[] = {
        {"header", inGbk, "text/html; charset=GBK", "gbk"},
        {"quoted header", inGbk, "text/html;charset=\"gb2312\"", "gb2312"},
        {"meta charset", "<meta charset='gb18030'>" + inGbk, "text/html", "gb18030"},
        {"meta http-equiv",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=gb2312\">" + inGbk,
         "text/html", "gb2312"},
        {"header over meta", "<meta charset=\"gbk\">" + inUtf8, "text/html; charset=utf-8",
         "utf-8"},
        {"byte order mark over both", "\xEF\xBB\xBF<meta charset=gbk>" + inUtf8,
         "text/html; charset=gbk", "utf-8"},
        {"unknown label", "<meta charset=\"klingon\">" + inUtf8, "text/html", "utf-8"},
        {"nothing said", inUtf8, QByteArray(), "utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = decodePage(c.body, c.contentType);
        // The decoded text still contains any meta tag in front, so only its end is compared with
        // the notice.
        EXPECT_TRUE(decoded.text.endsWith(kNotice)) << decoded.text.toStdString();
        EXPECT_EQ(decoded.charset, c.charset);
    }
}

TEST(PageCharset, AMetaPastTheFirstKilobyteIsNotRead) {
    // The 1100 spaces push the tag beyond byte 1024. The tag is 20 characters long, so the last 40
    // bytes hold it whole, and the same tag is then found.
    const QByteArray late = QByteArray(1100, ' ') + "<meta charset=\"gbk\">";
    EXPECT_TRUE(charsetOfMeta(late).isEmpty());
    EXPECT_EQ(charsetOfMeta(late.right(40)), QByteArrayLiteral("gbk"));
}

TEST(PageCharset, AStyleSheetFollowsItsHeaderItsRuleThenItsPage) {
    const QByteArray css = "h1:before { content: \"" + gbk(kNotice) + "\" }";
    EXPECT_TRUE(decodeStyleSheet(css, "text/css", "gbk").contains(kNotice));
    EXPECT_TRUE(decodeStyleSheet(css, "text/css; charset=gbk", "utf-8").contains(kNotice));
    EXPECT_TRUE(
        decodeStyleSheet("@charset \"gbk\"; " + css, "text/css", "utf-8").contains(kNotice));
    // This is the counter-check: the same bytes read as UTF-8 lose the notice, so the successes
    // above come from the chosen charset.
    EXPECT_FALSE(decodeStyleSheet(css, "text/css", "utf-8").contains(kNotice));
}

TEST(HtmlNesting, CountsWhatReallyNestsAndNotWhatASiblingCloses) {
    struct Case {
        const char* name;
        QString html;
        int nesting;
    };
    // Paragraphs and list items add no level, since a sibling can close them: in the first case
    // only div and span count, which makes 2. Unclosed font tags do pile up, and stray end tags
    // must not take the count below zero.
    const Case cases[] = {
        {"closed", QStringLiteral("<div><p><span>x</span></p></div><div></div>"), 2},
        {"unclosed paragraphs and items",
         QStringLiteral("<ul>") + QStringLiteral("<li><p>item").repeated(500), 1},
        {"void elements", QStringLiteral("<div>") + QStringLiteral("<br><img src=x>").repeated(500),
         1},
        {"tags inside scripts and comments",
         QStringLiteral("<script>") + QStringLiteral("<div>").repeated(500) +
             QStringLiteral("</script><!--") + QStringLiteral("<div>").repeated(500) +
             QStringLiteral("--><b>x</b>"),
         1},
        {"unclosed formatting", QStringLiteral("<font>").repeated(300), 300},
        {"stray end tags", QStringLiteral("</div></div><div>"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elementNesting(c.html, 1000), c.nesting);
    }
    // Counting stops soon after the limit.
    EXPECT_EQ(elementNesting(QStringLiteral("<div>").repeated(100000), 10), 11);
}

} // namespace
