/*
 * Builds signed form requests and decodes the replies to them. The extension entries are folded
 * into one entry, which joins the main entries before sorting; the sorted raw text plus the key is
 * hashed, and the signature goes on at the end. Percent-encoding is a separate, later step in
 * formBody, so the signature covers the unencoded text. Replies are decoded by the charset in
 * their content type, with defaults by media type.
 */
#include "platform/SignedRequest.h"

#include "crypto/MD5.h"
#include "os/AnsiCodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <algorithm>

namespace platform {

namespace {

// Only the first equals sign separates: a=b=c gives a and b=c. An entry without one is a name with
// an empty value.
std::pair<QString, QString> split(const QString& entry) {
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {entry, QString()};
    return {entry.left(equals), entry.mid(equals + 1)};
}

} // namespace

QString extEntry(const QStringList& extEntries) {
    if (extEntries.isEmpty())
        return QStringLiteral("ext=");
    QJsonObject object;
    for (const QString& entry : extEntries) {
        const auto [name, value] = split(entry);
        // insert would replace an earlier value, so this check is what lets the first entry win.
        if (!object.contains(name))
            object.insert(name, value);
    }
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return QStringLiteral("ext=") + QString::fromLatin1(json.toBase64());
}

QStringList sortEntries(QStringList entries) {
    // Whole entries are compared, not just names: id2=x sorts before id=x because the character 2
    // precedes the equals sign. Entries that differ only in case keep their given order, so the
    // signing text depends on the order passed in.
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

QStringList sortedEntries(QStringList mainEntries, const QStringList& extEntries) {
    mainEntries.append(extEntry(extEntries));
    return sortEntries(mainEntries);
}

QString signOf(const QStringList& sorted, const QString& signKey) {
    return crypto::MD5LowerHex(signingText(sorted) + signKey);
}

QString signingText(const QStringList& sorted) {
    return sorted.join(QLatin1Char('&'));
}

QStringList signedEntries(const QStringList& mainEntries, const QStringList& extEntries,
                          const QString& signKey) {
    QStringList entries = sortedEntries(mainEntries, extEntries);
    // The signature is computed before it is appended, so it does not cover itself, and it stays
    // last whatever the sort order.
    entries.append(QStringLiteral("sign=") + signOf(entries, signKey));
    return entries;
}

QByteArray percentEncode(const QString& text, QByteArrayView kept) {
    QByteArray out;
    for (const char byte : text.toUtf8()) {
        // Plain char may be signed; the cast keeps bytes from 0x80 up positive for the hex
        // conversion. 中 is E4 B8 AD in UTF-8 and becomes %E4%B8%AD, and a tab is padded to %09.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kept.contains(byte))
            out.append(byte);
        else if (c == ' ')
            out.append('+');
        else
            out.append('%').append(QByteArray::number(c, 16).toUpper().rightJustified(2, '0'));
    }
    return out;
}

QByteArray formEncode(const QString& text) {
    return percentEncode(text, "*-._");
}

QByteArray formBody(const QStringList& entries) {
    QList<QByteArray> fields;
    for (const QString& entry : entries) {
        const auto [key, value] = split(entry);
        // Equals signs inside a value are encoded, such as Base64 padding: ext=ab== becomes
        // ext=ab%3D%3D.
        fields.append(formEncode(key) + '=' + formEncode(value));
    }
    return fields.join('&');
}

namespace {

// The Chinese charsets, read through the code-page layer: a Windows Qt has
// no converter of its own for them.
std::optional<unsigned> chineseCodePage(const QByteArray& charset) {
    // The comparison is exact, so the caller passes the name in lower case.
    static const QList<QByteArray> gbk = {"gbk",   "gb2312",      "gb_2312-80", "x-gbk",
                                          "cp936", "windows-936", "ms936"};
    if (gbk.contains(charset))
        return 936u;
    // GB18030 writes GBK's text in the same two bytes: a system without it
    // (Wine) still reads that much.
    if (charset == "gb18030")
        return os::isAnsiCodePageSupported(os::kGb18030CodePage) ? os::kGb18030CodePage : 936u;
    return std::nullopt;
}

} // namespace

QString replyText(const QByteArray& body, const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (QByteArray parameter : parts) {
        parameter = parameter.trimmed();
        if (!parameter.toLower().startsWith("charset="))
            continue;
        // 8 is the length of "charset="; the value may be quoted, as in charset="GBK".
        QByteArray name = parameter.mid(8).trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        if (const auto codePage = chineseCodePage(name.toLower()))
            return os::fromCodePage(*codePage, body);
        // A name Qt does not know either moves on to the next parameter and finally to the
        // defaults below.
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // JSON names no charset: it is UTF-8.
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    if (mediaType == "application/json" || mediaType.endsWith("+json"))
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

} // namespace platform
