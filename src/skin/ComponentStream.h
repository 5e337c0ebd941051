#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The binary component stream in which skins are stored ("TPF0"): a tree of
// components with typed property values, read and written byte for byte.
namespace ui {

enum class ValueType : quint8 {
    Null = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12,
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,
    Date = 17,
    WString = 18,
    Int64 = 19,
    UTF8String = 20,
    Double = 21,
};

struct StreamProperty;
struct StreamCollectionItem;

struct StreamValue {
    ValueType type = ValueType::Null;
    qint64 integer = 0; // the integer types and Currency (in ten-thousandths)
    // Binary; String and LString (8-bit); Extended, Single, Date, Double as stored;
    // UTF8String as read from a stream (written back as read, and telling
    // invalid UTF-8), else empty.
    QByteArray bytes;
    QString text;                      // Ident, WString, UTF8String
    QStringList set;                   // Set
    QList<StreamValue> list;           // List
    QList<StreamCollectionItem> items; // Collection

    // The value as text wherever a string is expected (8-bit strings in the code page).
    QString asText() const;
    bool isInteger() const;
    bool isString() const;
};

struct StreamProperty {
    QByteArray name; // dotted names address sub-objects ("Font.Name")
    StreamValue value;
};

struct StreamCollectionItem {
    bool hasOrder = false;
    StreamValue order;
    QList<StreamProperty> properties;
};

struct StreamComponent {
    bool hasPrefix = false;
    quint8 flags = 0; // bit 0 inherited, bit 1 child position, bit 2 inline
    StreamValue childPosition;
    QByteArray className;
    QByteArray name;
    QList<StreamProperty> properties;
    QList<StreamComponent> children;

    const StreamValue* property(QByteArrayView propertyName) const;
};

// What a read produced: the tree as far as it could be read, and whether the
// stream was read to its end without fault (else why not).
struct StreamReadResult {
    StreamComponent root;
    bool complete = false;
    QString error;
    qint64 trailingBytes = 0; // after the root component's end
};

inline constexpr int kMaxStreamDepth = 64;

StreamReadResult readComponentStream(QByteArrayView data);
QByteArray writeComponentStream(const StreamComponent& root);

// 80-bit extended floating point as stored, from and to a double.
QByteArray extendedFromDouble(double value);
double extendedToDouble(QByteArrayView bytes);

} // namespace ui
