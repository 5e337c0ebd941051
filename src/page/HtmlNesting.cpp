/*
 * Measures nesting in one forward scan of the markup, keeping no tree and no stack of names. The
 * scan moves from one "<" to the next, adjusts a running depth by the tag found there and
 * remembers the largest depth. The first table lists names that leave the depth alone, the second
 * elements whose content is jumped over.
 */
#include "page/HtmlNesting.h"

#include <QString>
#include <algorithm>
#include <iterator>

namespace page {

namespace {

// Elements that never hold others, and those a sibling closes.
constexpr QStringView kUncounted[] = {
    u"area",  u"base",  u"br",     u"col",      u"embed",    u"hr",       u"img",     u"input",
    u"link",  u"meta",  u"param",  u"source",   u"track",    u"wbr",      u"p",       u"li",
    u"dt",    u"dd",    u"option", u"optgroup", u"tr",       u"td",       u"th",      u"thead",
    u"tbody", u"tfoot", u"rp",     u"rt",       u"rb",       u"colgroup", u"caption", u"html",
    u"head",  u"body",  u"frame",  u"keygen",   u"basefont", u"bgsound",  u"image",
};
// Elements whose content is text up to their end tag.
constexpr QStringView kRawText[] = {u"script", u"style",   u"textarea", u"title",    u"xmp",
                                    u"iframe", u"noembed", u"noframes", u"noscript", u"plaintext"};

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

template <std::size_t N> bool contains(const QStringView (&names)[N], QStringView name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

} // namespace

int elementNesting(QStringView html, int stopAfter) {
    int depth = 0;
    int deepest = 0;
    qsizetype at = 0;
    const qsizetype size = html.size();
    // The depth grows by one at a time, so with a limit of 100 the scan ends as soon as it reaches
    // 101.
    while (deepest <= stopAfter) {
        at = html.indexOf(u'<', at);
        if (at < 0 || at + 1 >= size)
            break;
        const QStringView rest = html.sliced(at);
        if (rest.startsWith(u"<!--")) {
            // A comment may hold tags that must not count; one that is never closed swallows the
            // rest.
            const qsizetype end = html.indexOf(u"-->", at + 4);
            at = end < 0 ? size : end + 3;
            continue;
        }
        const bool closing = rest[1] == u'/';
        qsizetype nameEnd = at + (closing ? 2 : 1);
        // No letter means no tag, as in "a < 3" or a doctype, so the search resumes one character
        // on.
        if (nameEnd >= size || !html[nameEnd].isLetter()) {
            ++at;
            continue;
        }
        const qsizetype nameBegin = nameEnd;
        while (nameEnd < size && isNameChar(html[nameEnd]))
            ++nameEnd;
        const QString name = html.sliced(nameBegin, nameEnd - nameBegin).toString().toLower();
        const qsizetype tagEnd = html.indexOf(u'>', nameEnd);
        at = tagEnd < 0 ? size : tagEnd + 1;
        if (contains(kUncounted, name))
            continue;
        if (closing) {
            depth = std::max(0, depth - 1);
            continue;
        }
        // Script text such as "a<b" would otherwise be read as a tag.
        if (contains(kRawText, name)) {
            const qsizetype end =
                html.indexOf(QString(QStringLiteral("</") + name), at, Qt::CaseInsensitive);
            at = end < 0 ? size : end;
            continue;
        }
        deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

} // namespace page
