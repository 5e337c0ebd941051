#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

namespace catalogue {

// Who may publish updates. A launcher packed with the operator's public key
// takes only documents signed with it, whose Serial is at least both the
// highest it accepted before and the floor packed into it, and which have not
// expired; without a key it takes what the catalogue says.
struct UpdateTrust {
    std::optional<QByteArray> publicKey; // 32 raw bytes
    qint64 lowestSerial = 0;             // the highest accepted before
    qint64 packedSerial = 0;             // the floor the operator packed into the launcher
    // The launcher carries an update key it cannot read: it takes nothing at all.
    bool keyUnreadable = false;

    bool required() const { return publicKey.has_value() || keyUnreadable; }
};

// A package the signed updates vouch for: "Packages" maps its file name to
// its SHA-256, or to {"SHA256": HEX, "Size": BYTES}.
struct SignedPackage {
    QString sha256;   // lower-case hex
    qint64 size = -1; // -1: not given
};

// The client's version document as the signed updates name it:
// "ClientVersion": {"SHA256": HEX, "Version": TEXT OR NUMBER}, either or both.
struct SignedClientVersion {
    QString sha256;  // lower-case hex of the document as served; empty: any
    QString version; // what its "version" must say; empty: any

    // Whether `document`, whose "version" reads as `documentVersion`, is the named one.
    bool matches(QByteArrayView document, const QString& documentVersion) const;
};

// What a keyed launcher fetches outside the update items, as signed.
struct SignedDownloads {
    QHash<QString, SignedPackage> packages; // by package file name
    std::optional<SignedClientVersion> clientVersion;
};

// An updates object and what its signature vouches for.
struct VouchedUpdates {
    // The members other than "Serial", "Packages" and "ClientVersion".
    QJsonObject updates;
    bool signedForm = false;
    qint64 serial = 0;
    std::optional<QDateTime> expires; // UTC
    SignedDownloads downloads;
};

// Reads the "updates" member in either form: an updates object, or
// {"signed": TEXT, "signature": BASE64} where TEXT is an updates object's
// JSON text and the signature is Ed25519 over TEXT's UTF-8 bytes. With a key
// only the signed form with a valid signature, a Serial at least the lowest
// allowed and an "Expires" (RFC 3339) after `now`, when it has one, is taken.
// The reason of a refusal is for the run log.
base::Result<VouchedUpdates>
readUpdatesMember(const QJsonValue& member, const UpdateTrust& trust,
                  const QDateTime& now = QDateTime::currentDateTimeUtc());

// The signed member for an updates object's JSON text, as the operator's tool
// publishes it: refused when the text is not what a keyed launcher takes
// (no Serial, a package or an item without a SHA-256, a malformed size or
// ClientVersion, an "Expires" that is not after `now`).
base::Result<QJsonObject> signUpdatesText(const QByteArray& text, QByteArrayView privateKeyPem,
                                          const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace catalogue
