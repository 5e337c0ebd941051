/*
 * Turns loosely typed JSON members into text and 32-bit integers, so a document may give 5 or "5"
 * for the same member. Both read functions look the member up and branch on its JSON type; neither
 * reports an error, falling back to an empty text or 0. parseDocument yields the object they read
 * from and is the step that refuses malformed JSON.
 */
#include "catalogue/JsonMembers.h"

#include "catalogue/Diagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cfenv>
#include <cmath>
#include <limits>

namespace catalogue {

namespace {

QString jsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below 2^53 every whole number is exact in a double and fits qint64, so 5.0 reads as "5";
        // fractions and larger numbers take the shortest form that reads back the same.
        if (number == std::trunc(number) && std::abs(number) < 9.007199254740992e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // Reached for a missing member, since valueText handles strings itself.
    default:
        return QString();
    }
}

bool fitsInt32(double value) {
    return value >= std::numeric_limits<qint32>::min() &&
           value <= std::numeric_limits<qint32>::max();
}

} // namespace

QString readText(const QJsonObject& object, const QString& name) {
    return valueText(object.value(name));
}

QString valueText(const QJsonValue& value) {
    return value.isString() ? value.toString() : jsonText(value);
}

qint32 readInteger(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    switch (value.type()) {
    case QJsonValue::Double: {
        // nearbyint follows the current rounding mode, so that is set for the one call and put
        // back: 2.5 gives 2, 3.5 gives 4.
        const int previous = std::fegetround();
        std::fesetround(FE_TONEAREST); // halves go to the even neighbour
        const double rounded = std::nearbyint(value.toDouble());
        std::fesetround(previous);
        // Checked after rounding, because 2147483647.5 rounds to 2147483648, which the cast could
        // not hold; such a number reads as 0.
        return fitsInt32(rounded) ? static_cast<qint32>(rounded) : 0;
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::String:
        return decimalInteger(value.toString()).value_or(0);
    default:
        return 0;
    }
}

std::optional<qint32> decimalInteger(const QString& text) {
    qsizetype digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 0 && (c == u'-' || c == u'+'))
            continue;
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ++digits;
    }
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    // Refuses an empty text or a lone sign, and through `ok` a number beyond 32 bits.
    if (digits == 0 || !ok)
        return std::nullopt;
    return value;
}

std::optional<QJsonObject> parseDocument(const QString& text) {
    // Wrapped in an array so that a lone scalar parses as well.
    QJsonParseError error{};
    const QJsonDocument wrapped =
        QJsonDocument::fromJson(QByteArray('[' + text.toUtf8() + ']'), &error);
    // The size test refuses what the added brackets would let through: "1,2" becomes two elements
    // and an empty text none.
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1) {
        // Scrambled documents fail here first, on purpose.
        qCDebug(lcCatalogue) << "not one JSON value:" << error.errorString() << "near byte"
                             << error.offset - 1;
        return std::nullopt;
    }
    return wrapped.array().first().toObject();
}

} // namespace catalogue
