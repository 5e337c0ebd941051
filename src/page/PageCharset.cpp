/*
 * Turns the bytes of a page or style sheet into text by trying the sources of a charset label in a
 * fixed order. Both decoders look for a byte order mark first, then take the first label that
 * codePageOf knows, convert with decodeAs, and fall back to UTF-8. A label that is not in the
 * table is passed over and does not end the search.
 */
#include "page/PageCharset.h"

#include "os/AnsiCodec.h"

#include <QByteArrayList>
#include <algorithm>
#include <optional>

namespace page {

namespace {

constexpr unsigned kUtf8 = 65001;

// Names are kept in lower case, because codePageOf lowers its input before comparing.
struct Label {
    const char* name;
    unsigned codePage;
};

// Browsers read Latin-1 and ASCII labels as Windows-1252, and the GB2312
// labels as GBK.
constexpr Label kLabels[] = {
    {"utf-8", kUtf8},     {"utf8", kUtf8},      {"unicode-1-1-utf-8", kUtf8},
    {"gbk", 936},         {"gb2312", 936},      {"gb_2312-80", 936},
    {"x-gbk", 936},       {"cp936", 936},       {"windows-936", 936},
    {"chinese", 936},     {"csgb2312", 936},    {"iso-ir-58", 936},
    {"gb18030", 54936},   {"big5", 950},        {"big5-hkscs", 950},
    {"cn-big5", 950},     {"x-x-big5", 950},    {"shift_jis", 932},
    {"shift-jis", 932},   {"sjis", 932},        {"windows-31j", 932},
    {"euc-kr", 949},      {"windows-949", 949}, {"windows-1252", 1252},
    {"iso-8859-1", 1252}, {"latin1", 1252},     {"us-ascii", 1252},
    {"ascii", 1252},      {"cp1252", 1252},     {"l1", 1252},
};

// Whole labels are compared after trimming, so " GBK " gives 936; an empty or unlisted one gives
// nullopt, which sends the decoders to their next source.
std::optional<unsigned> codePageOf(QByteArrayView label) {
    const QByteArray lower = label.trimmed().toByteArray().toLower();
    for (const Label& known : kLabels)
        if (lower == known.name)
            return known.codePage;
    return std::nullopt;
}

QString decodeAs(unsigned codePage, QByteArrayView bytes) {
    if (codePage == kUtf8)
        return QString::fromUtf8(bytes);
    return os::fromCodePage(codePage, bytes);
}

// The label after "charset" and "=" at `from`, quotes and spaces allowed around it.
QByteArray labelAfter(QByteArrayView text, qsizetype from) {
    // For charset="gbk" the position starts at 7, on the equals sign; the quote after it is
    // skipped and reading stops at the closing one, leaving gbk.
    qsizetype at = from;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at >= text.size() || text[at] != '=')
        return {};
    ++at;
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '"' || text[at] == '\''))
        ++at;
    const qsizetype begin = at;
    while (at < text.size() &&
           (QChar::isLetterOrNumber(static_cast<uchar>(text[at])) || text[at] == '-' ||
            text[at] == '_' || text[at] == ':' || text[at] == '.'))
        ++at;
    return text.sliced(begin, at - begin).toByteArray().toLower();
}

// Finds the word wherever it stands, so a header value, a meta charset attribute and a meta
// content attribute are read alike.
QByteArray charsetParameter(QByteArrayView text) {
    const QByteArray lower = text.toByteArray().toLower();
    const qsizetype at = lower.indexOf("charset");
    return at < 0 ? QByteArray() : labelAfter(lower, at + 7);
}

// A byte order mark names the encoding outright.
std::optional<QString> decodeByBom(const QByteArray& body) {
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(body).sliced(3));
    return std::nullopt;
}

} // namespace

QByteArray charsetOfContentType(QByteArrayView contentType) {
    return charsetParameter(contentType);
}

QByteArray charsetOfMeta(QByteArrayView html) {
    const QByteArray head =
        html.first(std::min<qsizetype>(html.size(), 1024)).toByteArray().toLower();
    // A meta tag without a charset, such as a viewport one, yields an empty label and the search
    // goes on. A tag cut off by the 1024-byte limit is read up to the cut.
    for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 5)) {
        const qsizetype end = head.indexOf('>', at);
        const QByteArray label =
            charsetParameter(QByteArrayView(head).sliced(at, (end < 0 ? head.size() : end) - at));
        if (!label.isEmpty())
            return label;
    }
    return {};
}

bool isKnownCharset(QByteArrayView label) {
    return codePageOf(label).has_value();
}

DecodedText decodePage(const QByteArray& body, QByteArrayView contentType) {
    if (std::optional<QString> text = decodeByBom(body))
        return {*text, QByteArrayLiteral("utf-8")};
    // With an unknown charset in the header and big5 in the meta tag, the page is decoded as 950
    // and reported as big5.
    for (const QByteArray& label : {charsetOfContentType(contentType), charsetOfMeta(body)})
        if (const std::optional<unsigned> codePage = codePageOf(label))
            return {decodeAs(*codePage, body), label};
    return {QString::fromUtf8(body), QByteArrayLiteral("utf-8")};
}

QString decodeStyleSheet(const QByteArray& body, QByteArrayView contentType,
                         QByteArrayView pageCharset) {
    if (std::optional<QString> text = decodeByBom(body))
        return *text;
    QByteArray rule;
    // The prefix is 10 bytes long: in @charset "gbk" the closing quote is at 13, which leaves 3
    // bytes. A missing quote (-1) and an empty name (10) both fail the test.
    if (body.startsWith("@charset \"")) {
        const qsizetype end = body.indexOf('"', 10);
        if (end > 10)
            rule = body.mid(10, end - 10);
    }
    for (const QByteArray& label :
         {charsetOfContentType(contentType), rule, pageCharset.toByteArray()})
        if (const std::optional<unsigned> codePage = codePageOf(label))
            return decodeAs(*codePage, body);
    return QString::fromUtf8(body);
}

} // namespace page
