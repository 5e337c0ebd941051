/*
 * Turns the "updates" member of a catalogue into a VouchedUpdates and, for the operator's tool,
 * makes the signed form of that member. On the reading side control runs from the shape of the
 * member to the signature, then to the parsing of the signed text, and last to its serial and
 * expiry, so with a key nothing inside the text counts before its signature has matched. The
 * signing side puts its input through the same strict parser, adds checks for mistakes that the
 * parser lets pass, and signs the exact bytes it was given. No state is kept between calls: the
 * trust settings and the current time come from the caller.
 */
#include "catalogue/SignedUpdates.h"

#include "crypto/Ed25519.h"
#include "crypto/Sha256.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace catalogue {

namespace {

using R = base::Result<VouchedUpdates>;

// The names are compared with their case, here and in checkKnownMembers: "size" is not "Size".
const QString kSigned = QStringLiteral("signed");
const QString kSignature = QStringLiteral("signature");
const QString kSerial = QStringLiteral("Serial");
const QString kPackages = QStringLiteral("Packages");
const QString kExpires = QStringLiteral("Expires");
const QString kClientVersion = QStringLiteral("ClientVersion");
const QString kSha256 = QStringLiteral("SHA256");
const QString kSize = QStringLiteral("Size");
const QString kVersion = QStringLiteral("Version");

// A whole number from 0 up to the largest a JSON number holds exactly.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    // A missing or non-numeric value becomes -1 and is refused. The range is tested before the
    // cast to qint64, because casting a double outside that type's range is undefined. The cast
    // back finds fractions: 1.5 becomes 1, which differs, while 3.0 stays 3 and passes.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 9007199254740991.0 ||
        number != static_cast<double>(static_cast<qint64>(number)))
        return std::nullopt;
    return static_cast<qint64>(number);
}

// A "Packages" value: the SHA-256 alone, or {"SHA256": HEX, "Size": BYTES}.
base::Result<SignedPackage> readPackage(const QString& name, const QJsonValue& value) {
    using P = base::Result<SignedPackage>;
    SignedPackage package;
    // For the short form the value itself is the digest; for an object it is replaced by the
    // "SHA256" member. Anything that is not a string reads as an empty text below and fails the
    // digest check, so a package cannot be listed without a digest.
    QJsonValue digest = value;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        digest = object.value(kSha256);
        if (object.contains(kSize)) {
            const auto size = wholeNumber(object.value(kSize));
            if (!size)
                return P::failure(
                    QStringLiteral(
                        "the \"Size\" of package %1 must be a whole number of at least 0")
                        .arg(name));
            package.size = *size;
        }
    }
    if (!crypto::isSha256Hex(digest.toString()))
        return P::failure(
            QStringLiteral("the SHA-256 of package %1 is not 64 hex digits").arg(name));
    package.sha256 = digest.toString().toLower();
    return package;
}

// An absent member is a success holding nothing, which callers must tell apart from a failure:
// only a member that is present but malformed refuses the document.
base::Result<std::optional<SignedClientVersion>> readClientVersion(const QJsonValue& value) {
    using C = base::Result<std::optional<SignedClientVersion>>;
    if (value.isUndefined())
        return std::optional<SignedClientVersion>();
    if (!value.isObject())
        return C::failure(QStringLiteral("\"ClientVersion\" must be an object"));
    const QJsonObject object = value.toObject();
    SignedClientVersion named;
    if (object.contains(kSha256)) {
        const QString digest = object.value(kSha256).toString();
        if (!crypto::isSha256Hex(digest))
            return C::failure(
                QStringLiteral("the \"SHA256\" of \"ClientVersion\" is not 64 hex digits"));
        // Lower case is required here, since matches() compares the digest as text.
        named.sha256 = digest.toLower();
    }
    if (object.contains(kVersion)) {
        // With 15 significant digits a JSON 1.10 becomes "1.1" and 0.1 stays "0.1", without the
        // tail of its binary form. Values such as true or null read as an empty text and are
        // refused below, as an empty version would otherwise mean that any version will do.
        const QJsonValue version = object.value(kVersion);
        // A number as the launcher reads one from a version document.
        named.version =
            version.isDouble() ? QString::number(version.toDouble(), 'g', 15) : version.toString();
        if (named.version.isEmpty())
            return C::failure(
                QStringLiteral("the \"Version\" of \"ClientVersion\" must be a text or a number"));
    }
    // An object naming neither would make matches() accept every document, so it is refused
    // instead of being taken as a signed statement.
    if (named.sha256.isEmpty() && named.version.isEmpty())
        return C::failure(
            QStringLiteral("\"ClientVersion\" names neither a \"SHA256\" nor a \"Version\""));
    return std::optional(named);
}

// Exactly these two members make the signed form. With a third one beside them the object counts
// as plain updates, which a launcher with a key refuses as unsigned.
bool isSignedForm(const QJsonObject& member) {
    return member.size() == 2 && member.contains(kSigned) && member.contains(kSignature);
}

// An RFC 3339 date and time with its offset ("2030-01-31T00:00:00Z"), in UTC.
std::optional<QDateTime> rfc3339Time(const QJsonValue& value) {
    // The offset is mandatory in this pattern, because Qt reads a time without one as local time
    // and the expiry would then depend on the player's time zone.
    static const QRegularExpression form(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}[Tt]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    const QString text = value.toString();
    if (!value.isString() || !form.match(text).hasMatch())
        return std::nullopt;
    // The pattern also lets a small t and z through, so they are raised to the usual capitals
    // before parsing. It checks the shape alone: month 13 gets this far and is caught by
    // isValid().
    const QDateTime time = QDateTime::fromString(text.toUpper(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // For example "2030-01-31T02:00:00+02:00" becomes 2030-01-31T00:00:00Z.
    return time.toUTC();
}

// For messages: fractions of a second are dropped, so the text can look equal to a limit that the
// full value has not reached.
QString rfc3339Text(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

// The signed text as an updates object. With `strict`, the members a keyed
// launcher relies on are checked too, so that a malformed document is refused
// as a whole rather than item by item.
R readSignedText(const QByteArray& text, bool strict) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return R::failure(QStringLiteral("the signed text is not a JSON object"));
    VouchedUpdates result;
    result.signedForm = true;
    result.updates = document.object();
    // take() removes the four members as it reads them, so `updates` is left with the ordinary
    // ones whether or not the reading is strict. A reading that is not strict returns before they
    // are looked at: serial stays 0 and no expiry or downloads are reported, even if the text has
    // them.
    const QJsonValue serial = result.updates.take(kSerial);
    const QJsonValue packages = result.updates.take(kPackages);
    const QJsonValue expires = result.updates.take(kExpires);
    const QJsonValue clientVersion = result.updates.take(kClientVersion);
    if (!strict)
        return result;

    // A missing "Serial" fails here too, as an undefined value is not a number.
    const auto number = wholeNumber(serial);
    if (!number)
        return R::failure(QStringLiteral("\"Serial\" must be a whole number of at least 0"));
    result.serial = *number;
    // Absent means the document does not expire. A malformed time must fail rather than be treated
    // as absent, or a typing error would silently lift the limit.
    if (!expires.isUndefined()) {
        result.expires = rfc3339Time(expires);
        if (!result.expires)
            return R::failure(QStringLiteral(
                "\"Expires\" must be an RFC 3339 time such as 2030-01-31T00:00:00Z"));
    }
    if (!packages.isUndefined() && !packages.isObject())
        return R::failure(QStringLiteral("\"Packages\" must be an object"));
    // An absent "Packages" gives an empty object here, so the loop does not run and the list stays
    // empty.
    const QJsonObject listed = packages.toObject();
    for (auto package = listed.begin(); package != listed.end(); ++package) {
        const auto read = readPackage(package.key(), package.value());
        if (!read)
            return R::failure(read.error());
        result.downloads.packages.insert(package.key(), *read);
    }
    const auto named = readClientVersion(clientVersion);
    if (!named)
        return R::failure(named.error());
    result.downloads.clientVersion = *named;
    return result;
}

} // namespace

// An empty field matches anything, and readClientVersion guarantees that at least one of the two
// is filled. The document is hashed only when a digest was named.
bool SignedClientVersion::matches(QByteArrayView document, const QString& documentVersion) const {
    return (sha256.isEmpty() || crypto::sha256Hex(document) == sha256) &&
           (version.isEmpty() || documentVersion == version);
}

base::Result<VouchedUpdates> readUpdatesMember(const QJsonValue& member, const UpdateTrust& trust,
                                               const QDateTime& now) {
    // This has to come first: required() is also true for an unreadable key, when publicKey may be
    // empty, and the signature check below dereferences publicKey.
    if (trust.keyUnreadable)
        return R::failure(QStringLiteral("the launcher's update key cannot be read"));
    if (!member.isObject())
        return R::failure(QStringLiteral("not a JSON object"));
    const QJsonObject object = member.toObject();
    if (!isSignedForm(object)) {
        if (trust.required())
            return R::failure(QStringLiteral("the updates are not signed"));
        VouchedUpdates plain;
        plain.updates = object;
        // Without a key these four are dropped from plain updates, so unsigned values are not
        // mistaken for signed ones. The serial and downloads of the result keep their defaults.
        for (const QString& name : {kSerial, kPackages, kClientVersion, kExpires})
            plain.updates.remove(name);
        return plain;
    }
    if (!object.value(kSigned).isString() || !object.value(kSignature).isString())
        return R::failure(QStringLiteral("\"signed\" and \"signature\" must be strings"));
    // The outer JSON parser has already undone the escapes, so the signature covers the text
    // itself and does not depend on how the catalogue escaped it.
    const QByteArray text = object.value(kSigned).toString().toUtf8();
    if (trust.required()) {
        // Decoding stops at an invalid character instead of skipping it. Bad Base64 and a
        // signature that does not fit end in the same refusal.
        const auto signature =
            QByteArray::fromBase64Encoding(object.value(kSignature).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!signature || !crypto::ed25519::verify(*trust.publicKey, text, signature.decoded))
            return R::failure(QStringLiteral("the signature does not match the update key"));
    }
    // Without a key the signature has not been checked, and the text is read leniently to match.
    auto read = readSignedText(text, trust.required());
    if (!read || !trust.required())
        return read;
    // An equal serial passes, so the document accepted last can be read again: with 7 accepted
    // before, 7 is taken and 6 refused.
    if (read->serial < trust.lowestSerial)
        return R::failure(QStringLiteral("Serial %1 is below %2, the highest accepted before")
                              .arg(read->serial)
                              .arg(trust.lowestSerial));
    // This floor also holds where nothing was accepted before: with lowestSerial 0 and
    // packedSerial 5, serial 4 is refused and 5 taken.
    if (read->serial < trust.packedSerial)
        return R::failure(QStringLiteral("Serial %1 is below %2, the lowest this launcher takes")
                              .arg(read->serial)
                              .arg(trust.packedSerial));
    // A document served for ever would keep the player on it.
    if (read->expires && *read->expires <= now)
        return R::failure(QStringLiteral("expired at %1").arg(rfc3339Text(*read->expires)));
    // `trust` is only read here, so raising lowestSerial to the accepted serial is left to the
    // caller.
    return read;
}

namespace {

// What a keyed launcher would refuse item by item, said before publishing.
base::Status checkDigestsPresent(const VouchedUpdates& updates) {
    // A missing "UpdateItems" gives an empty array and passes. An element that is not an object
    // has no digest and fails. The number in the message counts from 0.
    const QJsonArray items = updates.updates.value(QLatin1String("UpdateItems")).toArray();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!crypto::isSha256Hex(items[i].toObject().value(QLatin1String("SHA256")).toString()))
            return base::Status::failure(
                QStringLiteral("update item %1 has no \"SHA256\" of 64 hex digits").arg(i));
    // The launcher's digest is demanded only when an address for it is given.
    if (updates.updates.contains(QLatin1String("LoginVerURL")) &&
        !crypto::isSha256Hex(updates.updates.value(QLatin1String("LoginVerSHA256")).toString()))
        return base::Status::failure(
            QStringLiteral("the new launcher has no \"LoginVerSHA256\" of 64 hex digits"));
    return base::success();
}

// Sizes a keyed launcher would refuse the whole document for.
base::Status checkSizes(const VouchedUpdates& updates) {
    // A size may be left out, but one that is present must be valid, so contains() is asked before
    // the value is read.
    const QJsonArray items = updates.updates.value(QLatin1String("UpdateItems")).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        if (item.contains(kSize) && !wholeNumber(item.value(kSize)))
            return base::Status::failure(
                QStringLiteral("the \"Size\" of update item %1 is not a whole number of at least 0")
                    .arg(i));
    }
    const QString launcherSize = QStringLiteral("LoginVerSize");
    if (updates.updates.contains(launcherSize) && !wholeNumber(updates.updates.value(launcherSize)))
        return base::Status::failure(
            QStringLiteral("\"LoginVerSize\" is not a whole number of at least 0"));
    return base::success();
}

// Members a launcher ignores where the tool expects only a few: a typo there
// ("size") would go unnoticed until a player's launcher did without it.
base::Status checkKnownMembers(const QJsonObject& text) {
    // Gives the first member name outside `known`, or an empty text when there is none.
    const auto unknown = [](const QJsonObject& object, const QStringList& known) {
        for (auto member = object.begin(); member != object.end(); ++member)
            if (!known.contains(member.key()))
                return member.key();
        return QString();
    };
    // A package given as a bare digest turns into an empty object here and so has no unknown
    // members.
    const QJsonObject packages = text.value(kPackages).toObject();
    for (auto package = packages.begin(); package != packages.end(); ++package)
        if (const QString name = unknown(package.value().toObject(), {kSha256, kSize});
            !name.isEmpty())
            return base::Status::failure(
                QStringLiteral("package %1 has an unknown member \"%2\"").arg(package.key(), name));
    if (const QString name = unknown(text.value(kClientVersion).toObject(), {kSha256, kVersion});
        !name.isEmpty())
        return base::Status::failure(
            QStringLiteral("\"ClientVersion\" has an unknown member \"%1\"").arg(name));
    return base::success();
}

} // namespace

// The round trip below shows up bytes that are not UTF-8: a lone 0xFF would be decoded to U+FFFD
// and come back as three other bytes.
base::Result<QJsonObject> signUpdatesText(const QByteArray& text, QByteArrayView privateKeyPem,
                                          const QDateTime& now) {
    using S = base::Result<QJsonObject>;
    // The launcher checks the UTF-8 bytes of the text it reads: other bytes could never match.
    if (QString::fromUtf8(text).toUtf8() != text)
        return S::failure(QStringLiteral("the updates text is not UTF-8"));
    // Strict regardless of any key, since the result is meant for launchers that have one.
    const auto read = readSignedText(text, true);
    if (!read)
        return S::failure(read.error());
    // All three checks run before the loop starts, and their order decides which failure is
    // reported. The text is parsed again for the last one, because readSignedText has taken
    // "Packages" and "ClientVersion" out of its result.
    for (const base::Status& checked : {checkDigestsPresent(*read), checkSizes(*read),
                                        checkKnownMembers(QJsonDocument::fromJson(text).object())})
        if (!checked)
            return S::failure(checked.error());
    // The same comparison as in readUpdatesMember: an expiry equal to `now` is already too late.
    if (read->expires && *read->expires <= now)
        return S::failure(QStringLiteral("\"Expires\" %1 is not in the future: every keyed "
                                         "launcher would refuse the updates")
                              .arg(rfc3339Text(*read->expires)));
    // The bytes are signed as given. Writing the parsed JSON out again could change spacing or
    // member order, and with them the signature.
    const auto signature = crypto::ed25519::sign(privateKeyPem, text);
    if (!signature)
        return S::failure(signature.error());
    return QJsonObject{{kSigned, QString::fromUtf8(text)},
                       {kSignature, QString::fromLatin1(signature->toBase64())}};
}

} // namespace catalogue
