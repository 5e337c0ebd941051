/*
 * Turns the bytes of a component stream into a tree and the tree back into bytes, and converts
 * 80-bit floating point to and from double. Reading is recursive descent over one shared cursor:
 * components hold properties, properties hold values, and values may hold further values or
 * properties, with a zero byte closing each open-ended level. A malformed stream still yields the
 * components and whole properties read before the fault. Writing mirrors the reading step by step,
 * so a change of layout has to be made on both sides.
 */
#include "skin/ComponentStream.h"

#include "os/AnsiCodec.h"
#include "skin/StreamLimits.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

constexpr char kSignature[] = "TPF0";

// A cursor with a sticky error: after the first failure take refuses, so callers simply return
// false and the first reason survives. It views the data without copying it, so the bytes must
// outlive the reader.
class Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // Outer levels may report again on their way out; the first reason is kept because it lies
    // closest to the fault. The position counts from behind the four signature bytes, so "at byte
    // 0" is the fifth byte of the stream.
    void fail(const QString& why) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("at byte %1: %2").arg(m_pos).arg(why);
    }

    bool take(qint64 count, QByteArray& out) {
        if (failed())
            return false;
        // Comparing with what is left, instead of adding to the position, cannot overflow on a
        // huge length. Negative lengths, which a signed 32-bit field can hold, fail here too.
        if (count < 0 || count > m_data.size() - m_pos) {
            fail(QStringLiteral("%1 bytes needed, %2 left").arg(count).arg(m_data.size() - m_pos));
            return false;
        }
        out = m_data.sliced(m_pos, count).toByteArray();
        m_pos += count;
        return true;
    }
    template <typename T> bool number(T& out) {
        QByteArray bytes;
        if (!take(sizeof(T), bytes))
            return false;
        out = qFromLittleEndian<T>(bytes.constData());
        return true;
    }
    bool byte(quint8& out) { return number(out); }
    bool shortString(QByteArray& out) {
        quint8 length = 0;
        return byte(length) && take(length, out);
    }
    // Counts one more element kept in memory; past the budget the read stops.
    bool admit() {
        // The count runs over the whole stream and does not fall when a level ends, so many short
        // lists use up the budget like one long list.
        if (++m_elements <= limits::kMaxStreamElements)
            return true;
        fail(QStringLiteral("the skin holds more than %1 values").arg(limits::kMaxStreamElements));
        return false;
    }
    // Whether a list of `size` items may keep one more; the rest of an
    // overlong list is read past and dropped, and the read reports it.
    bool roomIn(qsizetype size) {
        // Unlike admit this does not fail the read: the caller goes on parsing so the cursor stays
        // in step, and the note later keeps the result from counting as complete.
        if (size < limits::kMaxListItems)
            return true;
        if (m_note.isEmpty())
            m_note = QStringLiteral("a list holds more than %1 items; the rest was dropped")
                         .arg(limits::kMaxListItems);
        return false;
    }
    const QString& note() const { return m_note; }
    qint64 left() const { return m_data.size() - m_pos; }
    bool peekByte(quint8& out) const {
        if (failed() || m_pos >= m_data.size())
            return false;
        out = static_cast<quint8>(m_data[m_pos]);
        return true;
    }

private:
    QByteArrayView m_data;
    qint64 m_pos = 0;
    QString m_error;
    QString m_note;
    qint64 m_elements = 0;
};

bool readValue(Reader& r, StreamValue& value, int depth);
bool readProperties(Reader& r, QList<StreamProperty>& properties, int depth);

bool readValue(Reader& r, StreamValue& value, int depth) {
    // Depth 64 is still read, 65 fails. This bounds the recursion, which a stream could otherwise
    // drive deep with a few bytes for each level.
    if (depth > kMaxStreamDepth) {
        r.fail(QStringLiteral("values nest too deeply"));
        return false;
    }
    quint8 type = 0;
    if (!r.byte(type))
        return false;
    value.type = static_cast<ValueType>(type);
    switch (value.type) {
    case ValueType::Null:
    case ValueType::False:
    case ValueType::True:
    case ValueType::Nil:
        return true;
    case ValueType::List:
        for (;;) {
            quint8 next = 0;
            if (!r.peekByte(next)) {
                r.fail(QStringLiteral("a list has no end"));
                return false;
            }
            // Zero is both the end of the list and the number of ValueType::Null, so a list cannot
            // hold a Null. The byte is peeked because any other one is the type byte readValue
            // takes for the item.
            if (next == 0)
                return r.byte(next);
            StreamValue item;
            if (!readValue(r, item, depth + 1))
                return false;
            if (r.roomIn(value.list.size())) {
                if (!r.admit())
                    return false;
                value.list.append(item);
            }
        }
    case ValueType::Int8: {
        qint8 v = 0;
        // The comma expression yields true whatever v is; without it a stored 0 would count as a
        // failed read.
        return r.number(v) && ((value.integer = v), true);
    }
    case ValueType::Int16: {
        qint16 v = 0;
        return r.number(v) && ((value.integer = v), true);
    }
    case ValueType::Int32: {
        qint32 v = 0;
        return r.number(v) && ((value.integer = v), true);
    }
    case ValueType::Int64:
    case ValueType::Currency: {
        qint64 v = 0;
        return r.number(v) && ((value.integer = v), true);
    }
    case ValueType::Extended:
        // The floating types keep their raw bytes, so they can be written back bit for bit even
        // where a double could not hold them.
        return r.take(10, value.bytes);
    case ValueType::Single:
        return r.take(4, value.bytes);
    case ValueType::Date:
    case ValueType::Double:
        return r.take(8, value.bytes);
    case ValueType::String:
        return r.shortString(value.bytes);
    case ValueType::Ident: {
        QByteArray bytes;
        return r.shortString(bytes) && ((value.text = QString::fromLatin1(bytes)), true);
    }
    case ValueType::Binary:
    case ValueType::LString: {
        qint32 length = 0;
        return r.number(length) && r.take(length, value.bytes);
    }
    case ValueType::WString: {
        qint32 count = 0;
        QByteArray bytes;
        // The count is in UTF-16 units; it is widened before doubling so that 2^30 or more does
        // not overflow.
        if (!r.number(count) || count < 0 || !r.take(qint64(count) * 2, bytes))
            return false;
        value.text = QString(reinterpret_cast<const QChar*>(bytes.constData()), count);
        return true;
    }
    case ValueType::UTF8String: {
        qint32 length = 0;
        if (!r.number(length) || !r.take(length, value.bytes))
            return false;
        value.text = QString::fromUtf8(value.bytes);
        return true;
    }
    case ValueType::Set:
        for (;;) {
            QByteArray element;
            if (!r.shortString(element))
                return false;
            if (element.isEmpty())
                return true;
            if (r.roomIn(value.set.size())) {
                if (!r.admit())
                    return false;
                value.set.append(QString::fromLatin1(element));
            }
        }
    case ValueType::Collection:
        for (;;) {
            quint8 next = 0;
            if (!r.peekByte(next)) {
                r.fail(QStringLiteral("a collection has no end"));
                return false;
            }
            if (next == 0)
                return r.byte(next);
            StreamCollectionItem item;
            // An item is an optional order value, the List type byte as a marker, then properties.
            // With the bytes 2, 5, 1 the order is the Int8 value 5 and the marker follows; a first
            // byte of 1 is the marker itself, so there is no order.
            if (next != static_cast<quint8>(ValueType::List)) {
                item.hasOrder = true;
                if (!readValue(r, item.order, depth + 1))
                    return false;
                if (!item.order.isInteger()) {
                    r.fail(QStringLiteral("a collection item's order is no integer"));
                    return false;
                }
            }
            quint8 marker = 0;
            if (!r.byte(marker) || marker != static_cast<quint8>(ValueType::List)) {
                r.fail(QStringLiteral("a collection item lacks its list marker"));
                return false;
            }
            const bool read = readProperties(r, item.properties, depth + 1);
            if (r.roomIn(value.items.size())) {
                if (!r.admit())
                    return false;
                value.items.append(item);
            }
            if (!read)
                return false;
        }
    }
    // Reached for type numbers without a case above, such as 22; the known types have all returned
    // by now.
    r.fail(QStringLiteral("value type %1 is not known").arg(type));
    return false;
}

// Properties until a zero byte.
bool readProperties(Reader& r, QList<StreamProperty>& properties, int depth) {
    for (;;) {
        QByteArray name;
        if (!r.shortString(name))
            return false;
        if (name.isEmpty())
            return true;
        StreamProperty property{name, {}};
        if (!readValue(r, property.value, depth))
            return false;
        if (r.roomIn(properties.size())) {
            if (!r.admit())
                return false;
            properties.append(property);
        }
    }
}

bool readComponent(Reader& r, StreamComponent& component, int depth) {
    if (depth > kMaxStreamDepth) {
        r.fail(QStringLiteral("components nest too deeply"));
        return false;
    }
    quint8 first = 0;
    if (!r.peekByte(first)) {
        r.fail(QStringLiteral("a component is missing"));
        return false;
    }
    // A first byte from F0 to FF is a prefix with flags in its low four bits; a smaller one is the
    // length of the class name and is left for shortString. F2, for example, sets flag 0x02, so a
    // child position comes before the class name.
    if ((first & 0xf0) == 0xf0) {
        r.byte(first);
        component.hasPrefix = true;
        component.flags = first & 0x0f;
        if ((component.flags & 0x02) && !readValue(r, component.childPosition, depth + 1))
            return false;
    }
    if (!r.shortString(component.className) || !r.shortString(component.name))
        return false;
    if (!readProperties(r, component.properties, depth + 1))
        return false;
    for (;;) {
        quint8 next = 0;
        if (!r.peekByte(next)) {
            r.fail(
                QStringLiteral("component %1 has no end").arg(QString::fromLatin1(component.name)));
            return false;
        }
        if (next == 0)
            return r.byte(next);
        StreamComponent child;
        // A child that broke off is stored before the failure is passed up, so the tree keeps the
        // part that could be read. Past the element budget admit fails and the child is dropped
        // instead.
        const bool read = readComponent(r, child, depth + 1);
        if (!r.admit())
            return false;
        component.children.append(child);
        if (!read)
            return false;
    }
}

class Writer {
public:
    QByteArray out;

    template <typename T> void number(T value) {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        out.append(bytes, sizeof(T));
    }
    void byte(quint8 value) { out.append(static_cast<char>(value)); }
    // The length has one byte, so anything past 255 bytes is cut off.
    void shortString(const QByteArray& text) {
        const QByteArray cut = text.left(255);
        byte(static_cast<quint8>(cut.size()));
        out.append(cut);
    }

    // Null, False, True and Nil consist of the type byte alone and end in the default branch.
    void value(const StreamValue& v) {
        byte(static_cast<quint8>(v.type));
        switch (v.type) {
        case ValueType::List:
            for (const StreamValue& item : v.list)
                value(item);
            byte(0);
            break;
        case ValueType::Int8:
            number(static_cast<qint8>(v.integer));
            break;
        case ValueType::Int16:
            number(static_cast<qint16>(v.integer));
            break;
        case ValueType::Int32:
            number(static_cast<qint32>(v.integer));
            break;
        case ValueType::Int64:
        case ValueType::Currency:
            number(static_cast<qint64>(v.integer));
            break;
        case ValueType::Extended:
        case ValueType::Single:
        case ValueType::Date:
        case ValueType::Double:
            out.append(v.bytes);
            break;
        case ValueType::String:
            shortString(v.bytes);
            break;
        case ValueType::Ident:
            shortString(v.text.toLatin1());
            break;
        case ValueType::Binary:
        case ValueType::LString:
            number(static_cast<qint32>(v.bytes.size()));
            out.append(v.bytes);
            break;
        case ValueType::WString:
            number(static_cast<qint32>(v.text.size()));
            for (QChar c : v.text)
                number(static_cast<quint16>(c.unicode()));
            break;
        case ValueType::UTF8String: {
            // Bytes kept from a stream win, so invalid UTF-8 goes back unchanged; a value built
            // from text has no bytes and is encoded here.
            const QByteArray utf8 = v.bytes.isEmpty() ? v.text.toUtf8() : v.bytes;
            number(static_cast<qint32>(utf8.size()));
            out.append(utf8);
            break;
        }
        case ValueType::Set:
            for (const QString& element : v.set)
                shortString(element.toLatin1());
            byte(0);
            break;
        case ValueType::Collection:
            for (const StreamCollectionItem& item : v.items) {
                if (item.hasOrder)
                    value(item.order);
                byte(static_cast<quint8>(ValueType::List));
                properties(item.properties);
            }
            byte(0);
            break;
        default:
            break;
        }
    }

    void properties(const QList<StreamProperty>& list) {
        for (const StreamProperty& p : list) {
            shortString(p.name);
            value(p.value);
        }
        byte(0);
    }

    void component(const StreamComponent& c) {
        // A class name of 240 bytes or more starts with a length the reader
        // takes for a prefix; an empty prefix in front keeps the two apart.
        if (c.hasPrefix || c.className.size() >= 0xf0) {
            // Flag 0x02 and the child position go together: the reader expects the value exactly
            // when the bit is set.
            const quint8 flags = c.hasPrefix ? c.flags & 0x0f : 0;
            byte(static_cast<quint8>(0xf0 | flags));
            if (flags & 0x02)
                value(c.childPosition);
        }
        shortString(c.className);
        shortString(c.name);
        properties(c.properties);
        for (const StreamComponent& child : c.children)
            component(child);
        byte(0);
    }
};

} // namespace

QString StreamValue::asText() const {
    switch (type) {
    case ValueType::String:
    case ValueType::LString:
        return os::fromAnsi(bytes);
    case ValueType::Ident:
    case ValueType::WString:
    case ValueType::UTF8String:
        return text;
    default:
        return QString();
    }
}

// Currency also keeps its value in integer but is left out, since it counts ten-thousandths.
bool StreamValue::isInteger() const {
    return type == ValueType::Int8 || type == ValueType::Int16 || type == ValueType::Int32 ||
           type == ValueType::Int64;
}

bool StreamValue::isString() const {
    return type == ValueType::String || type == ValueType::LString || type == ValueType::WString ||
           type == ValueType::UTF8String;
}

// Gives the first property whose name matches byte for byte, case included, or null. The pointer
// leads into the property list and holds until that list changes.
const StreamValue* StreamComponent::property(QByteArrayView propertyName) const {
    for (const StreamProperty& p : properties)
        if (p.name == propertyName)
            return &p.value;
    return nullptr;
}

StreamReadResult readComponentStream(QByteArrayView data) {
    StreamReadResult result;
    if (!data.startsWith(QByteArrayView(kSignature, 4))) {
        result.error = QStringLiteral("the stream does not start with TPF0");
        return result;
    }
    Reader reader(data.sliced(4));
    // Dropped items leave a note, and a note alone is enough to make the read incomplete. A real
    // failure takes precedence over it in the error text.
    result.complete = readComponent(reader, result.root, 0) && reader.note().isEmpty();
    result.error = reader.failed() ? reader.error() : reader.note();
    if (result.complete)
        result.trailingBytes = reader.left();
    return result;
}

QByteArray writeComponentStream(const StreamComponent& root) {
    Writer writer;
    writer.out.append(kSignature, 4);
    writer.component(root);
    return writer.out;
}

// Re-bases the exponent from 1023 to 16383 and puts the 52-bit fraction below an explicit leading
// one, which a double leaves implied. 1.0 becomes mantissa 8000000000000000 and exponent 3FFF in
// hexadecimal, stored as seven zero bytes, 80, FF, 3F.
QByteArray extendedFromDouble(double value) {
    QByteArray out(10, '\0');
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
    const quint64 fraction = bits & ((quint64(1) << 52) - 1);
    quint64 mantissa = 0;
    int extendedExponent = 0;
    // Mantissa and exponent stay 0; the sign is added at the end, so -0.0 keeps it.
    if (exponent == 0 && fraction == 0) {
        // zero
    } else if (exponent == 0x7ff) {
        extendedExponent = 0x7fff;
        mantissa = (quint64(1) << 63) | (fraction << 11);
    } else if (exponent == 0) {
        // A subnormal double is normal as an extended.
        int shift = 0;
        quint64 f = fraction;
        // Ends because a zero fraction was handled above. For the smallest double, 2^-1074, the
        // fraction is 1 and the shift 52, so the exponent becomes 1 - 1023 - 52 + 16383 = 15309.
        while (!(f & (quint64(1) << 52))) {
            f <<= 1;
            ++shift;
        }
        mantissa = f << 11;
        extendedExponent = 1 - 1023 - shift + 16383;
    } else {
        mantissa = (quint64(1) << 63) | (fraction << 11);
        extendedExponent = exponent - 1023 + 16383;
    }
    qToLittleEndian(mantissa, out.data());
    qToLittleEndian(static_cast<quint16>((negative ? 0x8000 : 0) | extendedExponent),
                    out.data() + 8);
    return out;
}

// Rounds where the 64-bit mantissa needs more than the 53 bits of a double, so converting back
// need not give the same bytes. Fewer than ten bytes give 0.
double extendedToDouble(QByteArrayView bytes) {
    if (bytes.size() < 10)
        return 0;
    const quint64 mantissa = qFromLittleEndian<quint64>(bytes.data());
    const quint16 signExponent = qFromLittleEndian<quint16>(bytes.data() + 8);
    const bool negative = signExponent & 0x8000;
    const int exponent = signExponent & 0x7fff;
    // The mantissa counts as a whole number, hence the extra 63 below: for 1.0 it is 2^63 and the
    // power is 16383 - 16383 - 63 = -63. In the special case the shift drops the leading one, and
    // bits left over mean a NaN.
    double value = 0;
    if (exponent == 0x7fff)
        value = (mantissa << 1) ? std::nan("") : INFINITY;
    else
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

} // namespace ui
