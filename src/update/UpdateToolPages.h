#pragma once

#include <QString>
#include <QStringList>

namespace net {
class HttpClient;
}

// Reading the share and album pages the netdisk and album downloads go through.
namespace update {

// The user agent every update transfer announces.
inline constexpr char kUpdateUserAgent[] =
    "Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0";

// The page as text in the 8-bit code page; true only for a final status of 200.
bool GetHttpText(net::HttpClient& http, const QString& url, QString& text);

// Finds Start at or after Pos (1-based), then Stop after it: Value is the text
// between, Pos moves past Stop. False, and nothing changed, when either is missing.
bool ExtractBetween(const QString& Text, const QString& Start, const QString& Stop, int& Pos,
                    QString& Value);

// The download link a Baidu share page names; empty when it names none.
QString BaiduShareLink(const QString& page);

// The short link and node id a 360 share page names; empty when missing.
struct NetDisk360Share {
    QString shortUrl;
    QString nid;
};
NetDisk360Share NetDisk360ShareIds(const QString& page);
// The download address of the 360 service's answer; empty when missing.
QString NetDisk360DownloadLink(const QString& answer);

// The album's signature on its page; empty when missing.
QString AlbumSignature(const QString& page);
// The picture addresses of a picture list page, ordered by picture name
// (letter case ignored); a name given twice stands for its first picture.
// Empty when names and addresses do not pair up.
QStringList AlbumPartUrls(const QString& page);

} // namespace update
