/*
 * Fetches pages as text and cuts links, ids and signatures out of them by searching for fixed
 * markers, without parsing HTML or JSON. ExtractBetween does most of the cutting: its position
 * lets AlbumPartUrls walk a page from match to match, while firstBetween starts at the front for a
 * single value. A marker that is not found leads to an empty result, which the download tools take
 * as a reason to stop preparing.
 */
#include "update/UpdateToolPages.h"

#include "net/HttpClient.h"
#include "os/AnsiCodec.h"

#include <QCollator>
#include <algorithm>

namespace update {

namespace {

// The text between the first Start and the next Stop; empty when either is missing.
QString firstBetween(const QString& text, const QString& start, const QString& stop) {
    int pos = 1;
    QString value;
    ExtractBetween(text, start, stop, pos, value);
    return value;
}

// JSON may write a slash as \/, so dropping the backslashes gives back the plain address.
QString withoutBackslashes(QString text) {
    return text.remove(QLatin1Char('\\'));
}

} // namespace

bool GetHttpText(net::HttpClient& http, const QString& url, QString& text) {
    const auto response = http.fetch(
        net::HttpRequest::get(QUrl(url)).withUserAgent(kUpdateUserAgent).withRedirects(5));
    if (!response || response->status != 200)
        return false;
    text = os::fromAnsi(response->body);
    return true;
}

bool ExtractBetween(const QString& Text, const QString& Start, const QString& Stop, int& Pos,
                    QString& Value) {
    // A Pos below 1 counts as 1. With Text "a[b]c", Start "[", Stop "]" and Pos 1, the value
    // starts at index 2 and the stop is at 3: Value is "b" and Pos becomes 5, the 1-based place of
    // "c".
    const qsizetype from = std::max(Pos, 1) - 1;
    const qsizetype start = Text.indexOf(Start, from);
    if (start < 0)
        return false;
    const qsizetype valueStart = start + Start.size();
    const qsizetype stop = Text.indexOf(Stop, valueStart);
    if (stop < 0)
        return false;
    Value = Text.mid(valueStart, stop - valueStart);
    Pos = static_cast<int>(stop + Stop.size()) + 1;
    return true;
}

QString BaiduShareLink(const QString& page) {
    static const QString marker = QStringLiteral("\\\"dlink\\\":\\\"");
    const qsizetype at = page.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype from = at + marker.size();
    const qsizetype quote = page.indexOf(QLatin1Char('"'), from);
    // Without a closing quote the length is -1, which takes the rest of the page.
    QString link = page.mid(from, quote < 0 ? -1 : quote - from);
    link.remove(QStringLiteral("\\\\"));
    // The backslash that escapes the closing quote is no part of the link.
    if (link.endsWith(QLatin1Char('\\')))
        link.chop(1);
    return link;
}

NetDisk360Share NetDisk360ShareIds(const QString& page) {
    return {firstBetween(page, QStringLiteral("surl : '"), QStringLiteral("',")),
            firstBetween(page, QStringLiteral("nid : '"), QStringLiteral("',"))};
}

QString NetDisk360DownloadLink(const QString& answer) {
    return withoutBackslashes(
        firstBetween(answer, QStringLiteral("downloadurl\":\""), QStringLiteral("\"")));
}

QString AlbumSignature(const QString& page) {
    return firstBetween(page, QStringLiteral("picSign: '"), QStringLiteral("'"));
}

QStringList AlbumPartUrls(const QString& page) {
    static const QString nameMarker = QStringLiteral("\"picture_name\":\"");
    static const QString sourceMarker = QStringLiteral("\"img_src_ac\":\"");
    static const QString quote = QStringLiteral("\"");
    QStringList names;
    QStringList sources;
    int pos = 1;
    QString value;
    // Each address is searched for behind its name. A last name without an address leaves names
    // one longer than sources, and the size check below then rejects the whole list.
    while (ExtractBetween(page, nameMarker, quote, pos, value)) {
        names.append(value);
        if (!ExtractBetween(page, sourceMarker, quote, pos, value))
            break;
        sources.append(withoutBackslashes(value));
    }
    if (names.size() != sources.size())
        return {};

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Only a copy is sorted: names keeps the page order, so an index into it is also the index of
    // the matching address.
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    QStringList parts;
    for (const QString& name : sorted) {
        // Names b, A, a with addresses 1, 2, 3 sort to A, a, b and give 2, 2, 1: the repeated name
        // keeps its place but takes the first address.
        const auto first = std::find_if(names.cbegin(), names.cend(), [&](const QString& other) {
            return collator.compare(name, other) == 0;
        });
        parts.append(sources.at(first - names.cbegin()));
    }
    return parts;
}

} // namespace update
