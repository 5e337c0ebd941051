#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The account platform's request form: lists of raw "key=value" entries, the
// extension entries folded into one Base64 JSON entry "ext", the main entries
// sorted and signed with MD5 over their joined text and the shared key.
namespace platform {

// "ext=" + Base64 of the compact UTF-8 JSON object of the entries (the first
// entry of a name wins); "ext=" alone for no entries.
QString extEntry(const QStringList& extEntries);

// Entries sorted without regard to case.
QStringList sortEntries(QStringList entries);
// The main entries with "ext" added, sorted; the signing text is their "&"-join.
QStringList sortedEntries(QStringList mainEntries, const QStringList& extEntries);
QString signingText(const QStringList& sorted);
// MD5LowerHex of the signing text followed by the key.
QString signOf(const QStringList& sorted, const QString& signKey);
// The sorted entries followed by "sign=" + crypto::MD5LowerHex(signing text + key).
QStringList signedEntries(const QStringList& mainEntries, const QStringList& extEntries,
                          const QString& signKey);

// Percent-encoding of the UTF-8 bytes: ASCII letters, digits and the `kept`
// characters stay, a blank becomes "+", every other byte %XX in upper case.
QByteArray percentEncode(const QString& text, QByteArrayView kept);
// The form body's encoding: "*-._" kept.
QByteArray formEncode(const QString& text);
// Each entry's key and value encoded on their own, joined by "=" and "&".
QByteArray formBody(const QStringList& entries);

// The reply body in the charset its Content-Type names; without one (or
// with one this system does not know) JSON is UTF-8 and otherwise each byte
// is one character.
QString replyText(const QByteArray& body, const QByteArray& contentType);

} // namespace platform
