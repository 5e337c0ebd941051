#pragma once

#include "base/Result.h"
#include "os/AnsiCodec.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <variant>

// Fixed-layout binary records shared with peers, described once as a table of
// fields: the table reads, writes and renders the record as JSON.
namespace config {

// S[n]: a length byte, then n bytes of which that many hold 8-bit text.
QString readShortString(QByteArrayView record, qsizetype offset, int capacity);
// Writes the text cut to `capacity` bytes of the 8-bit code page.
void writeShortString(QByteArray& record, qsizetype offset, int capacity, const QString& text);

template <typename R> struct TextField {
    QString R::*member;
    int capacity;
};

template <typename R> struct RecordField {
    const char* name;
    qsizetype offset;
    std::variant<TextField<R>, qint32 R::*, quint16 R::*, quint8 R::*, bool R::*> member;
};

template <typename R> using RecordFields = QList<RecordField<R>>;

namespace detail {
template <typename T> T readInt(QByteArrayView bytes, qsizetype offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return qFromLittleEndian(value);
}
template <typename T> void writeInt(QByteArray& bytes, qsizetype offset, T value) {
    value = qToLittleEndian(value);
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace detail

// `bytes` must hold the whole record.
template <typename R>
void decodeFields(R& record, QByteArrayView bytes, const RecordFields<R>& fields) {
    for (const auto& field : fields) {
        std::visit(detail::Overloaded{[&](const TextField<R>& t) {
                                          record.*t.member =
                                              readShortString(bytes, field.offset, t.capacity);
                                      },
                                      [&](bool R::*m) { record.*m = bytes[field.offset] != 0; },
                                      [&](auto R::*m) {
                                          using T = std::remove_reference_t<decltype(record.*m)>;
                                          record.*m = detail::readInt<T>(bytes, field.offset);
                                      }},
                   field.member);
    }
}

// Writes the fields into `bytes`, which must hold the whole record; bytes
// outside the fields keep their value.
template <typename R>
void encodeFields(const R& record, QByteArray& bytes, const RecordFields<R>& fields) {
    for (const auto& field : fields) {
        std::visit(detail::Overloaded{
                       [&](const TextField<R>& t) {
                           writeShortString(bytes, field.offset, t.capacity, record.*t.member);
                       },
                       [&](bool R::*m) { bytes[field.offset] = record.*m ? 1 : 0; },
                       [&](auto R::*m) { detail::writeInt(bytes, field.offset, record.*m); }},
                   field.member);
    }
}

// A whole record R (with R::kSize and R::fields()) from or to its bytes.
template <typename R> R decodeRecord(QByteArrayView bytes) {
    Q_ASSERT(bytes.size() >= R::kSize);
    R record;
    decodeFields(record, bytes, R::fields());
    return record;
}

template <typename R> QByteArray encodeRecord(const R& record) {
    QByteArray bytes(R::kSize, '\0');
    encodeFields(record, bytes, R::fields());
    return bytes;
}

template <typename R> QJsonObject fieldsToJson(const R& record, const RecordFields<R>& fields) {
    QJsonObject json;
    for (const auto& field : fields) {
        const QString name = QString::fromLatin1(field.name);
        std::visit(detail::Overloaded{
                       [&](const TextField<R>& t) { json.insert(name, record.*t.member); },
                       [&](bool R::*m) { json.insert(name, record.*m); },
                       [&](auto R::*m) { json.insert(name, static_cast<qint64>(record.*m)); }},
                   field.member);
    }
    return json;
}

// Reads the named fields from JSON. Missing members keep their value;
// unknown members, wrong types, numbers out of range and texts longer than
// their capacity in the 8-bit code page are refused.
template <typename R>
base::Status fieldsFromJson(R& record, const QJsonObject& json, const RecordFields<R>& fields) {
    for (auto it = json.begin(); it != json.end(); ++it) {
        const RecordField<R>* field = nullptr;
        for (const auto& candidate : fields)
            if (it.key() == QLatin1String(candidate.name))
                field = &candidate;
        if (!field)
            return base::Status::failure(
                QStringLiteral("\"%1\" is not a known member").arg(it.key()));
        const QJsonValue value = it.value();
        QString problem;
        std::visit(detail::Overloaded{
                       [&](const TextField<R>& t) {
                           if (!value.isString())
                               problem = QStringLiteral("must be a string");
                           else if (os::toAnsi(value.toString()).size() > t.capacity)
                               problem = QStringLiteral("is longer than %1 bytes").arg(t.capacity);
                           else
                               record.*t.member = value.toString();
                       },
                       [&](bool R::*m) {
                           if (!value.isBool())
                               problem = QStringLiteral("must be true or false");
                           else
                               record.*m = value.toBool();
                       },
                       [&](auto R::*m) {
                           using T = std::remove_reference_t<decltype(record.*m)>;
                           const double number = value.toDouble(std::nan(""));
                           if (!value.isDouble() || number != std::floor(number) ||
                               number < double(std::numeric_limits<T>::min()) ||
                               number > double(std::numeric_limits<T>::max()))
                               problem = QStringLiteral("must be a whole number from %1 to %2")
                                             .arg(std::numeric_limits<T>::min())
                                             .arg(std::numeric_limits<T>::max());
                           else
                               record.*m = static_cast<T>(number);
                       }},
                   field->member);
        if (!problem.isEmpty())
            return base::Status::failure(QStringLiteral("\"%1\" %2").arg(it.key(), problem));
    }
    return base::success();
}

} // namespace config
