/*
 * Converts a component tree to an editable text form and back. TextWriter walks the tree and
 * prints nested object, property and end lines; for reading, Lexer cuts the text into tokens on
 * demand and Parser builds the tree from them by recursive descent. A spelling stands for one
 * default value type, and where that would not bring back the stored type or bits the writer puts
 * "!" and the type number in front. Writer and parser share the helpers that decide this, so a
 * changed rule has to hold for both. On either side the first error is kept and turns the whole
 * result into a failure.
 */
#include "skin/ComponentText.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace ui {

namespace {

// ---- writing text ----

ValueType smallestIntegerType(qint64 value) {
    // Both directions rely on this choice: the parser gives a bare integer this type, and the
    // writer leaves out the type number only when the stored type equals it. 127 gives Int8, 128
    // gives Int16 and 40000 gives Int32.
    if (value >= std::numeric_limits<qint8>::min() && value <= std::numeric_limits<qint8>::max())
        return ValueType::Int8;
    if (value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max())
        return ValueType::Int16;
    if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
        return ValueType::Int32;
    return ValueType::Int64;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII.
bool isAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Any Unicode letter passes here, as the lexer uses the same test; whether the name fits Latin-1
// is checked later by the parser's nameBytes.
bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
// The dot belongs to the word, so a name such as "Font.Name" is one token.
bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// What the text form reads back as one name: a word of the lexer.
bool isName(const QString& text) {
    // An empty name fails, and so do "2ab" and ".x", whose first character would start another
    // kind of token.
    if (text.isEmpty() || !isNameStart(text.front()))
        return false;
    for (QChar c : text)
        if (!isNamePart(c))
            return false;
    return true;
}

// Words that end a property list, so no property can be called by them.
bool isKeyword(const QString& word) {
    // Case is ignored because the parser's isWord ignores it too, so "End" would close the object
    // just as "end" does.
    for (const char* keyword : {"end", "object", "inherited", "inline"})
        if (word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isValueWord(const QString& word) {
    // The parser turns these words into values of their own types, so an identifier spelled like
    // one of them has to be written quoted with its type number.
    for (const char* keyword : {"true", "false", "nil"})
        if (word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Printable characters inside quotes, the others (surrogates included, which
// UTF-8 cannot carry alone) as #nnn.
QString quoted(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("''");
    QString out;
    bool open = false;
    for (QChar c : text) {
        // Control characters, 127 and the codes from 0x80 to 0x9F go out as numbers along with
        // surrogates. The text it's followed by a line feed becomes 'it''s'#10, which the lexer
        // joins into one string again.
        const bool plain = c.unicode() >= 32 && c.unicode() != 127 &&
                           !(c.unicode() >= 0x80 && c.unicode() < 0xa0) && !c.isSurrogate();
        if (plain) {
            if (!open)
                out += QLatin1Char('\'');
            open = true;
            out += c == QLatin1Char('\'') ? QStringLiteral("''") : QString(c);
        } else {
            if (open)
                out += QLatin1Char('\'');
            open = false;
            out += QLatin1Char('#') + QString::number(c.unicode());
        }
    }
    if (open)
        out += QLatin1Char('\'');
    return out;
}

// Bytes 0 to 255 as characters of the same codes.
QString byteChars(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// The lexer takes "$" and the digits after it as one number token, and the parser reads it as raw
// bytes when a floating type is forced.
QString hexOf(const QByteArray& bytes) {
    return QLatin1Char('$') + QString::fromLatin1(bytes.toHex().toUpper());
}

QString floatText(double value) {
    // NaN and infinity have no decimal spelling in the text form; the null string tells the caller
    // to write the stored bytes in hexadecimal instead.
    if (std::isnan(value) || std::isinf(value))
        return QString();
    if (value == 0 && std::signbit(value)) // printed as plain 0 otherwise
        return QStringLiteral("-0.0");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Without the added ".0" the value 5 would be printed as "5" and read back as an integer. A
    // text with an exponent, such as "1e+20", needs no addition.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// The counterpart of Parser::annotation: an Int32 holding 7 comes out as "!4 7".
QString annotate(ValueType type, const QString& text) {
    return QStringLiteral("!%1 ").arg(static_cast<int>(type)) + text;
}

// Walks a tree and collects the text in out. A refusal does not stop the walk, so out may then
// hold text that would not read back; componentToText looks at error first and discards it.
class TextWriter {
public:
    QString out;
    QString error; // the first thing the text form cannot carry
    PictureSink pictures;

    void refuse(const QString& why) {
        if (error.isEmpty())
            error = why;
    }
    QString name(const QByteArray& bytes, const char* what) {
        // Latin-1 maps each byte to one character, so the parser gets the same bytes back. The
        // text is returned even when refused, which lets the caller finish its line.
        const QString text = QString::fromLatin1(bytes);
        if (!isName(text))
            refuse(QStringLiteral("the %1 \"%2\" is no name the text form can carry")
                       .arg(QLatin1String(what), text));
        return text;
    }

    void line(int depth, const QString& text) {
        // The indentation is for human readers; the lexer skips it.
        out += QString(depth * 2, QLatin1Char(' ')) + text + QLatin1Char('\n');
    }

    QString integer(const StreamValue& v) {
        const QString text = QString::number(v.integer);
        return smallestIntegerType(v.integer) == v.type ? text : annotate(v.type, text);
    }

    QString floating(const StreamValue& v) {
        switch (v.type) {
        case ValueType::Extended: {
            // Plain decimals read back as Extended, so they need no mark. The trip through double
            // loses bits when the 64-bit mantissa uses more than 53 of them; the comparison
            // notices, and the ten stored bytes are written as "!5 $" and twenty digits.
            const double d = extendedToDouble(v.bytes);
            const QString text = floatText(d);
            return !text.isEmpty() && extendedFromDouble(d) == v.bytes
                       ? text
                       : annotate(v.type, hexOf(v.bytes));
        }
        case ValueType::Single: {
            // Relies on the four bytes the stream reader and the text parser store for a Single.
            // The text is parsed back and compared bit for bit, so only an exact decimal gets the
            // "s" suffix. The float nearest 0.1 prints as 0.10000000149011612s, its value widened
            // to double.
            float f = 0;
            std::memcpy(&f, v.bytes.constData(), 4);
            const QString text = floatText(f);
            float back = static_cast<float>(text.toDouble());
            return !text.isEmpty() && std::memcmp(&back, v.bytes.constData(), 4) == 0
                       ? text + QLatin1Char('s')
                       : annotate(v.type, hexOf(v.bytes));
        }
        case ValueType::Currency: {
            // The sign is added by hand when the whole part is 0, as that part prints without one:
            // -5000 gives whole 0 and part 5000, hence "-0.5000c". The fraction is padded to four
            // digits, so 10050 becomes "1.0050c", and 20000 is just "2c".
            const qint64 whole = v.integer / 10000, part = std::abs(v.integer % 10000);
            QString text = (v.integer < 0 && whole == 0 ? QStringLiteral("-") : QString()) +
                           QString::number(whole);
            if (part)
                text += QLatin1Char('.') + QStringLiteral("%1").arg(part, 4, 10, QLatin1Char('0'));
            return text + QLatin1Char('c');
        }
        default: { // Date and Double: 8-byte doubles
            double d = 0;
            std::memcpy(&d, v.bytes.constData(), 8);
            const QString text = floatText(d);
            double back = text.toDouble();
            // Comparing the bytes rather than the numbers also tells -0.0 from 0.0. A Date gets
            // the suffix "d"; a Double has no suffix and carries its type number even when the
            // decimal is exact, because a bare decimal means Extended.
            const bool exact = !text.isEmpty() && std::memcmp(&back, v.bytes.constData(), 8) == 0;
            if (v.type == ValueType::Date)
                return exact ? text + QLatin1Char('d') : annotate(v.type, hexOf(v.bytes));
            return annotate(v.type, exact ? text : hexOf(v.bytes));
        }
        }
    }

    QString string(const StreamValue& v) {
        switch (v.type) {
        case ValueType::String:
            return isAscii(v.bytes) ? quoted(byteChars(v.bytes))
                                    : annotate(v.type, quoted(byteChars(v.bytes)));
        case ValueType::LString:
            // The parser makes a bare ASCII string a String up to 255 characters and an LString
            // beyond that. A short LString therefore needs its type number, and so do non-ASCII
            // bytes, since bare non-ASCII text reads as UTF8String.
            return isAscii(v.bytes) && v.bytes.size() > 255
                       ? quoted(byteChars(v.bytes))
                       : annotate(v.type, quoted(byteChars(v.bytes)));
        case ValueType::UTF8String:
            // Invalid sequences are replaced when decoded, so encoding the text again gives other
            // bytes and the original could not be restored. Empty bytes mean the value was built
            // from text, and there is nothing to compare.
            if (!v.bytes.isEmpty() && v.text.toUtf8() != v.bytes)
                refuse(QStringLiteral("a UTF-8 string is not valid UTF-8"));
            return isAscii(v.text) ? annotate(v.type, quoted(v.text)) : quoted(v.text);
        default: // WString
            return annotate(v.type, quoted(v.text));
        }
    }

    // A value that fits on the property's line, or the first line of one that does not.
    void value(int depth, const QString& head, const StreamValue& v) {
        // The head holds the property name and " = ", or nothing for a list item, whose line
        // starts with the value itself. Lists, collections and long binary data continue on lines
        // of their own.
        switch (v.type) {
        case ValueType::Null:
            return line(depth, head + QStringLiteral("!0"));
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
            return line(depth, head + integer(v));
        case ValueType::Extended:
        case ValueType::Single:
        case ValueType::Currency:
        case ValueType::Date:
        case ValueType::Double:
            return line(depth, head + floating(v));
        case ValueType::String:
        case ValueType::LString:
        case ValueType::WString:
        case ValueType::UTF8String:
            return line(depth, head + string(v));
        case ValueType::Ident: // spelled as a word when it reads back as the same identifier
            return line(depth, head + (isName(v.text) && !isValueWord(v.text)
                                           ? v.text
                                           : annotate(v.type, quoted(v.text))));
        case ValueType::False:
            return line(depth, head + QStringLiteral("False"));
        case ValueType::True:
            return line(depth, head + QStringLiteral("True"));
        case ValueType::Nil:
            return line(depth, head + QStringLiteral("nil"));
        case ValueType::Set:
            // Called for its check alone; the members are joined below as they are. A character
            // outside Latin-1 turns into "?" here, which is no name character, so such a member is
            // refused.
            for (const QString& member : v.set)
                name(member.toLatin1(), "set member");
            return line(depth, head + QLatin1Char('[') + v.set.join(QStringLiteral(", ")) +
                                   QLatin1Char(']'));
        case ValueType::Binary: {
            if (const auto file = pictureFile(v.bytes))
                return line(depth, head + QStringLiteral("{picture %1}").arg(quoted(*file)));
            // Up to 32 bytes, which are 64 digits, stay on the property's line. Longer data is
            // broken into lines of 64 digits with the closing brace on the last: 40 bytes give one
            // line of 64 digits and one of 16.
            const QByteArray hex = v.bytes.toHex().toUpper();
            if (hex.size() <= 64)
                return line(depth,
                            head + QLatin1Char('{') + QString::fromLatin1(hex) + QLatin1Char('}'));
            line(depth, head + QLatin1Char('{'));
            for (qsizetype i = 0; i < hex.size(); i += 64)
                line(depth + 1, QString::fromLatin1(hex.mid(i, 64)) +
                                    (i + 64 >= hex.size() ? QStringLiteral("}") : QString()));
            return;
        }
        case ValueType::List:
            if (v.list.isEmpty())
                return line(depth, head + QStringLiteral("()"));
            line(depth, head + QLatin1Char('('));
            // Items are separated by the line break alone; the parser accepts a comma between them
            // but does not need one.
            for (const StreamValue& item : v.list)
                value(depth + 1, QString(), item);
            return line(depth, QStringLiteral(")"));
        case ValueType::Collection:
            if (v.items.isEmpty())
                return line(depth, head + QStringLiteral("<>"));
            line(depth, head + QLatin1Char('<'));
            for (const StreamCollectionItem& item : v.items) {
                // The order goes through integer, so it keeps a type number where needed: "item
                // [!4 0]" is an Int32 order, "item [0]" an Int8.
                line(depth + 1, item.hasOrder ? QStringLiteral("item [%1]").arg(integer(item.order))
                                              : QStringLiteral("item"));
                properties(depth + 2, item.properties);
                line(depth + 1, QStringLiteral("end"));
            }
            return line(depth, QStringLiteral(">"));
        }
    }

    // The path of the image file a picture value was written to, when a sink
    // takes pictures and {picture} gives the value back exactly.
    std::optional<QString> pictureFile(const QByteArray& value) {
        if (!pictures || value.isEmpty())
            return std::nullopt;
        // The value starts with a length byte and a class name of that length; for TBitmap a
        // four-byte image size follows, then the image. A value that is no picture gives nonsense
        // here, which the comparison below rejects; mid clips at the end, so a large first byte
        // does no harm.
        const qsizetype classSize = quint8(value[0]);
        const QByteArray graphicClass = value.mid(1, classSize);
        const QByteArray image = value.mid(1 + classSize + (graphicClass == "TBitmap" ? 4 : 0));
        // Builds the value again just as reading {picture} will. Any difference, such as another
        // class name or a wrong size field, leaves the value to be written as hexadecimal digits.
        if (pictureValueOf(image) != value)
            return std::nullopt;
        // The sink is called after the exactness test, so it does not receive an image whose value
        // goes out as digits. Its failure refuses the whole text rather than falling back to
        // digits.
        const auto path = pictures(m_component, m_property, image);
        if (!path) {
            refuse(path.error());
            return std::nullopt;
        }
        return *path;
    }

    void properties(int depth, const QList<StreamProperty>& list) {
        for (const StreamProperty& p : list) {
            // Has to be set before the value is written, as pictureFile hands it to the sink.
            m_property = p.name;
            const QString text = name(p.name, "property");
            if (isKeyword(text))
                refuse(QStringLiteral("a property is called \"%1\", a word of the text form")
                           .arg(text));
            value(depth, text + QStringLiteral(" = "), p.value);
        }
    }

    void component(int depth, const StreamComponent& c) {
        QString head = QStringLiteral("object");
        if (c.hasPrefix) {
            // Flag 0x02 is left out of the choice because it shows separately as [n]. Flags 0x01
            // and 0x03 give "inherited", 0x04 and 0x06 "inline"; other sets are spelled as the
            // prefix byte, so an empty prefix is "object !240" and flags 0x05 are "object !245".
            const bool inheritedOnly = c.flags == 0x01 || c.flags == 0x03;
            const bool inlineOnly = c.flags == 0x04 || c.flags == 0x06;
            if (inheritedOnly)
                head = QStringLiteral("inherited");
            else if (inlineOnly)
                head = QStringLiteral("inline");
            else if (c.flags != 0x02) // a child position alone shows as [n]
                head += QStringLiteral(" !%1").arg(0xf0 | c.flags);
        }
        head += QLatin1Char(' ') + name(c.name, "component") + QStringLiteral(": ") +
                name(c.className, "class");
        if (c.hasPrefix && (c.flags & 0x02)) {
            if (!c.childPosition.isInteger())
                refuse(QStringLiteral("component %1 has a child position that is no integer")
                           .arg(QString::fromLatin1(c.name)));
            head += QStringLiteral(" [%1]").arg(integer(c.childPosition));
        }
        line(depth, head);
        // Children overwrite this name, which does no harm: the component's own properties are
        // written before the first child.
        m_component = c.name;
        properties(depth + 1, c.properties);
        for (const StreamComponent& child : c.children)
            component(depth + 1, child);
        line(depth, QStringLiteral("end"));
    }

private:
    QByteArray m_component; // the names a picture file is named after
    QByteArray m_property;
};

// ---- reading text ----

struct Token {
    // A default token means the end of the text, so next returns it untouched when nothing is
    // left.
    enum Kind { End, Word, Number, String, Symbol } kind = End;
    QString text;  // Word, Number, Symbol
    QString value; // String (decoded)
    int line = 0;
};

// Produces one token for each call and keeps no lookahead of its own. The position therefore
// stands right behind the last token, which lets the parser switch to raw hexadecimal reading
// after an opening brace. A bad string sets error, and the token is returned all the same.
class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    Token next() {
        skipSpace();
        Token t;
        // Taken after the white space, so an error names the line the token starts on and not the
        // one before it.
        t.line = m_line;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            t.kind = Token::String;
            t.value = stringLiteral();
            return t;
        }
        if (isNameStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isNamePart(m_text[m_pos]))
                ++m_pos;
            t.kind = Token::Word;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') ||
            c == QLatin1Char('$')) {
            const qsizetype start = m_pos++;
            // Collects generously: suffixes, hexadecimal digits and dots are taken without
            // checking, and Parser::number decides what they mean. A sign is accepted inside the
            // number just after an "e", so "1e+20" is one token while "1+2" is cut before the "+".
            while (m_pos < m_text.size() &&
                   (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('.') ||
                    ((m_text[m_pos] == QLatin1Char('-') || m_text[m_pos] == QLatin1Char('+')) &&
                     (m_text[m_pos - 1] == QLatin1Char('e') ||
                      m_text[m_pos - 1] == QLatin1Char('E')))))
                ++m_pos;
            t.kind = Token::Number;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        // Any other character becomes a symbol of its own, even one the grammar does not know; the
        // parser rejects it where it turns up.
        t.kind = Token::Symbol;
        t.text = QString(c);
        ++m_pos;
        return t;
    }

    // Raw hexadecimal digits up to the closing brace.
    QString hexUntilBrace() {
        // Leaves the closing brace unread, so the next token is "}". Line breaks are counted here
        // because this loop does not go through skipSpace, and later errors would otherwise name
        // the wrong line.
        QString hex;
        while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char('}')) {
            if (m_text[m_pos] == QLatin1Char('\n'))
                ++m_line;
            if (!m_text[m_pos].isSpace())
                hex += m_text[m_pos];
            ++m_pos;
        }
        return hex;
    }
    bool atHexStart() {
        skipSpace();
        // The word "file" begins with a hexadecimal digit, so without the word test {file 'x'}
        // would be read as data.
        return m_pos < m_text.size() && isHexDigit(m_text[m_pos]) &&
               !startsWord(QStringLiteral("file")) && !startsWord(QStringLiteral("picture"));
    }
    bool peekIs(QChar c) {
        skipSpace();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }
    int line() const { return m_line; }
    QString error;

private:
    static bool isHexDigit(QChar c) {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    }
    bool startsWord(const QString& word) const { return m_text.mid(m_pos, word.size()) == word; }

    void skipSpace() {
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == QLatin1Char('\n'))
                ++m_line;
            if (m_text[m_pos].isSpace()) {
                ++m_pos;
            } else if (m_text.mid(m_pos, 2) == QLatin1String("//")) {
                // Stops in front of the line break, which the next round of the loop counts and
                // skips.
                while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char('\n'))
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    // 'quoted' parts and #nnn codes, joined; "+" between parts continues the string.
    QString stringLiteral() {
        QString value;
        for (;;) {
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                ++m_pos;
                for (;;) {
                    // Quotes do not span lines. A line break inside a string is written as #10, so
                    // a forgotten quote is noticed on its own line.
                    if (m_pos >= m_text.size() || m_text[m_pos] == QLatin1Char('\n')) {
                        error = QStringLiteral("a string is not closed");
                        return value;
                    }
                    if (m_text[m_pos] == QLatin1Char('\'')) {
                        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\'')) {
                            value += QLatin1Char('\'');
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    value += m_text[m_pos++];
                }
            } else if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('#')) {
                ++m_pos;
                const qsizetype start = m_pos;
                // Letters are taken as digits when the code starts with "$": #$41 and #65 both
                // give A, while in #65A the code ends before the letter.
                while (m_pos < m_text.size() &&
                       (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('$') ||
                        (m_text[start] == QLatin1Char('$') && isHexDigit(m_text[m_pos]))))
                    ++m_pos;
                const QString code = m_text.mid(start, m_pos - start);
                bool ok = false;
                const uint unit = code.startsWith(QLatin1Char('$')) ? code.mid(1).toUInt(&ok, 16)
                                                                    : code.toUInt(&ok);
                // A code is one UTF-16 unit. Characters above FFFF need two of them, such as
                // #55357#56832, which is also how the writer puts them out. A "#" without digits
                // fails the conversion and is reported here.
                if (!ok || unit > 0xffff) {
                    error = QStringLiteral("#%1 is not a character code").arg(code);
                    return value;
                }
                value += QChar(static_cast<char16_t>(unit));
            } else {
                // Looks ahead for a "+" that continues the string, possibly on a later line. If
                // there is none, or no string part follows it, position and line go back, so what
                // comes next is scanned as a token with its right line number.
                const qsizetype save = m_pos;
                const int saveLine = m_line;
                skipSpace();
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('+')) {
                    ++m_pos;
                    skipSpace();
                    if (m_pos < m_text.size() &&
                        (m_text[m_pos] == QLatin1Char('\'') || m_text[m_pos] == QLatin1Char('#')))
                        continue;
                }
                m_pos = save;
                m_line = saveLine;
                return value;
            }
        }
    }

    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// Each rule starts with m_token on its own first token and leaves it on the token behind its last.
// A rule that returns false has its reason in m_error, which keeps the first message, so callers
// just pass the failure up or add a message that is then ignored.
class Parser {
public:
    Parser(const QString& text, QString baseFolder) : m_lexer(text), m_base(std::move(baseFolder)) {
        // Loads the first token, since parse looks at m_token at once.
        advance();
    }

    base::Result<StreamComponent> parse() {
        StreamComponent root;
        if (!component(root, 0))
            return base::Result<StreamComponent>::failure(m_error);
        // The text holds one root component; a second object after it is an error and not silently
        // left out.
        if (m_token.kind != Token::End)
            return base::Result<StreamComponent>::failure(
                where(QStringLiteral("text after the last end")));
        return root;
    }

private:
    void advance() {
        m_token = m_lexer.next();
        // Lexer errors are picked up here without stopping the caller, which is why several rules
        // test m_error after advancing.
        if (!m_lexer.error.isEmpty() && m_error.isEmpty())
            m_error = where(m_lexer.error);
    }
    QString where(const QString& what) const {
        return QStringLiteral("line %1: %2").arg(m_token.line).arg(what);
    }
    bool fail(const QString& what) {
        if (m_error.isEmpty())
            m_error = where(what);
        return false;
    }
    bool failAt(int line, const QString& what) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("line %1: %2").arg(line).arg(what);
        return false;
    }
    // Numbers and strings are checked after their token is read: the line is the value's own.
    bool failValue(const QString& what) { return failAt(m_valueLine, what); }
    // A name as the stream stores it: up to 255 bytes of Latin-1.
    bool nameBytes(const QString& text, QByteArray& out) {
        for (QChar c : text)
            if (c.unicode() > 0xff)
                return fail(QStringLiteral("the name %1 holds a character above 255").arg(text));
        // The limit of 255 comes from the one-byte length in the stream, whose writer would cut a
        // longer name short.
        out = text.toLatin1();
        if (out.size() > 255)
            return fail(QStringLiteral("a name is longer than 255 bytes"));
        return true;
    }
    bool isSymbol(const char* s) const {
        return m_token.kind == Token::Symbol && m_token.text == QLatin1String(s);
    }
    // Testing the kind keeps a quoted 'end' from being taken for the keyword.
    bool isWord(const char* w) const {
        return m_token.kind == Token::Word &&
               m_token.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool expectSymbol(const char* s) {
        if (!isSymbol(s))
            return fail(QStringLiteral("expected \"%1\"").arg(QLatin1String(s)));
        advance();
        // The symbol was there, but reading the token behind it may have met a broken string.
        return m_error.isEmpty();
    }

    // "!" and a type number, when given.
    std::optional<ValueType> annotation() {
        // No value comes back both when there is no "!" and when the number behind it is bad, so
        // the caller has to test m_error to tell the two apart.
        if (!isSymbol("!"))
            return std::nullopt;
        advance();
        bool ok = false;
        const int type = m_token.text.toInt(&ok);
        if (m_token.kind != Token::Number || !ok || type < 0 || type > 21) {
            fail(QStringLiteral("\"!\" must be followed by a value type from 0 to 21"));
            return std::nullopt;
        }
        advance();
        return static_cast<ValueType>(type);
    }

    bool integerText(const QString& text, qint64& value) {
        // Hexadecimal needs the "$", as in $FF for 255. A number beyond 64 bits leaves ok false
        // and is not treated as an integer.
        bool ok = false;
        if (text.startsWith(QLatin1Char('$')))
            value = text.mid(1).toLongLong(&ok, 16);
        else if (text.startsWith(QLatin1String("-$")))
            value = -text.mid(2).toLongLong(&ok, 16);
        else
            value = text.toLongLong(&ok);
        return ok;
    }

    bool number(StreamValue& v, std::optional<ValueType> forced) {
        // Copied first, because advance replaces the token. Errors further on use failValue for
        // the same reason.
        QString text = m_token.text;
        advance();
        const QChar last = text.isEmpty() ? QChar() : text.back().toLower();
        qint64 integer = 0;
        const bool hex = text.startsWith(QLatin1Char('$'));
        // With a floating type forced, the digits are the stored bytes in stream order and not a
        // number: "!15 $0000803F" is the Single 1.0. The count has to match the type, as other
        // code copies a fixed number of bytes out of the value.
        if (hex && forced &&
            (*forced == ValueType::Extended || *forced == ValueType::Single ||
             *forced == ValueType::Date || *forced == ValueType::Double)) {
            const QByteArray bytes = QByteArray::fromHex(text.mid(1).toLatin1());
            const qsizetype size = *forced == ValueType::Extended ? 10
                                   : *forced == ValueType::Single ? 4
                                                                  : 8;
            if (bytes.size() != size)
                return failValue(QStringLiteral("%1 needs %2 bytes").arg(text).arg(size));
            v.type = *forced;
            v.bytes = bytes;
            return true;
        }
        // Hexadecimal is left out because C and D are digits there: $1C is 28. The suffix decides
        // the type even against a forced one; "!21 1.5d" becomes a Date, and value then rejects
        // the mismatch.
        if (!hex &&
            (last == QLatin1Char('s') || last == QLatin1Char('c') || last == QLatin1Char('d'))) {
            text.chop(1);
            const ValueType type = last == QLatin1Char('s')   ? ValueType::Single
                                   : last == QLatin1Char('c') ? ValueType::Currency
                                                              : ValueType::Date;
            return floating(v, text, type);
        }
        const bool integerText = this->integerText(text, integer);
        if (integerText && !forced) {
            v.type = smallestIntegerType(integer);
            v.integer = integer;
            return true;
        }
        if (integerText && forced && isIntegerType(*forced)) {
            // A forced type may be wider than needed but not narrower: "!4 7" is an Int32, while
            // "!2 300" fails because 300 needs an Int16.
            if (integerTypeSize(*forced) < integerTypeSize(smallestIntegerType(integer)))
                return failValue(QStringLiteral("%1 does not fit value type %2")
                                     .arg(text)
                                     .arg(static_cast<int>(*forced)));
            v.type = *forced;
            v.integer = integer;
            return true;
        }
        // Left are decimals, integers too large for 64 bits and integers with another forced type.
        // "!21 5" becomes the Double 5.0, a bare 9223372036854775808 becomes an Extended, and "!2
        // 1.5" is turned down in floating.
        return floating(v, text, forced.value_or(ValueType::Extended));
    }

    static bool isIntegerType(ValueType type) {
        return type == ValueType::Int8 || type == ValueType::Int16 || type == ValueType::Int32 ||
               type == ValueType::Int64;
    }
    static int integerTypeSize(ValueType type) {
        return type == ValueType::Int8    ? 1
               : type == ValueType::Int16 ? 2
               : type == ValueType::Int32 ? 4
                                          : 8;
    }

    // Currency in ten-thousandths, exact for a plain decimal of up to four places.
    static std::optional<qint64> exactCurrency(const QString& text) {
        // Gives no value for other spellings, such as an exponent or a fifth decimal place, and
        // for amounts out of range; floating then tries them as a double.
        static const QRegularExpression decimal(
            QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d{1,4}))?$"));
        const QRegularExpressionMatch match = decimal.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        constexpr quint64 kLimit = quint64(1) << 63; // magnitude of the smallest value
        bool ok = false;
        const quint64 whole = match.captured(2).toULongLong(&ok);
        // Checked before multiplying, so that whole * 10000 plus at most 9999 stays within the 64
        // unsigned bits.
        if (!ok || whole > kLimit / 10000)
            return std::nullopt;
        // Padding on the right gives the digits their place value: for "1.5" the part "5" becomes
        // 5000 and the amount 15000. A missing fraction becomes 0000.
        const quint64 part = match.captured(3).leftJustified(4, QLatin1Char('0')).toULongLong();
        const quint64 magnitude = whole * 10000 + part;
        const bool negative = match.captured(1) == QLatin1String("-");
        // The negative range reaches one further than the positive. The subtraction below is done
        // unsigned, because negating the smallest value as a signed number would overflow.
        if (magnitude > (negative ? kLimit : kLimit - 1))
            return std::nullopt;
        return negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    }

    // A number in one of the floating types (Currency included).
    bool floating(StreamValue& v, const QString& text, ValueType type) {
        if (type == ValueType::Currency) {
            // Tried before the double, whose 53 bits cannot hold every 64-bit amount to the last
            // ten-thousandth.
            if (const auto exact = exactCurrency(text)) {
                v.type = type;
                v.integer = *exact;
                return true;
            }
        }
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            return failValue(QStringLiteral("%1 is not a number").arg(text));
        v.type = type;
        switch (type) {
        case ValueType::Extended:
            v.bytes = extendedFromDouble(d);
            return true;
        case ValueType::Single: {
            // Rounds to the nearest float. The writer prints enough digits for its own output to
            // come back to the same bits.
            const float f = static_cast<float>(d);
            v.bytes = QByteArray(reinterpret_cast<const char*>(&f), 4);
            return true;
        }
        case ValueType::Date:
        case ValueType::Double:
            v.bytes = QByteArray(reinterpret_cast<const char*>(&d), 8);
            return true;
        case ValueType::Currency:
            // Keeps the product inside the range llround can return. The test is negated so that a
            // NaN, which compares false, is refused as well. "1e3c" comes this way and gives
            // 10000000 ten-thousandths.
            if (!(std::abs(d) * 10000 < 9.2e18))
                return failValue(QStringLiteral("%1 is out of the currency range").arg(text));
            v.integer = std::llround(d * 10000);
            return true;
        default:
            return failValue(QStringLiteral("%1 does not fit value type %2")
                                 .arg(text)
                                 .arg(static_cast<int>(type)));
        }
    }

    bool stringValue(StreamValue& v, const QString& text, std::optional<ValueType> forced) {
        // Mirrors TextWriter::string, which leaves out the type number where this default is
        // right: ASCII up to 255 characters is a String, longer ASCII an LString, and anything
        // else a UTF8String.
        const ValueType type =
            forced ? *forced
                   : (isAscii(text) ? (text.size() <= 255 ? ValueType::String : ValueType::LString)
                                    : ValueType::UTF8String);
        v.type = type;
        // The way back for identifiers that are no plain word, such as "!7 'True'" for one that
        // would read as a Boolean value.
        if (type == ValueType::Ident) {
            QByteArray bytes;
            if (!nameBytes(text, bytes))
                return false;
            v.text = QString::fromLatin1(bytes);
            return true;
        }
        if (type != ValueType::String && type != ValueType::LString && type != ValueType::WString &&
            type != ValueType::UTF8String)
            return failValue(
                QStringLiteral("a string does not fit value type %1").arg(static_cast<int>(type)));
        // UTF-8 cannot carry half a surrogate pair, so the text would come back changed; #nnn
        // codes can produce one.
        if (type == ValueType::UTF8String && QString::fromUtf8(text.toUtf8()) != text)
            return failValue(QStringLiteral("a UTF-8 string holds a lone surrogate"));
        if (type == ValueType::String || type == ValueType::LString) {
            // Character codes stand for bytes here and no code page is applied, just as the writer
            // spells each byte as the character of the same code.
            for (QChar c : text)
                if (c.unicode() > 0xff)
                    return failValue(QStringLiteral("an 8-bit string holds a character above 255"));
            v.bytes = text.toLatin1();
            if (type == ValueType::String && v.bytes.size() > 255)
                return failValue(QStringLiteral("a short string is longer than 255 bytes"));
        } else {
            // For a UTF8String the bytes stay empty, which makes the stream writer encode this
            // text.
            v.text = text;
        }
        return true;
    }

    bool binary(StreamValue& v) {
        v.type = ValueType::Binary;
        // Asked while the current token is still the opening brace. One advance too early and the
        // first digits would already be gone as a word or number token.
        if (m_lexer.atHexStart()) {
            const QString hex = m_lexer.hexUntilBrace();
            if (hex.size() % 2 != 0)
                return fail(QStringLiteral("binary data has an odd number of hexadecimal digits"));
            v.bytes = QByteArray::fromHex(hex.toLatin1());
            advance();
            return expectSymbol("}");
        }
        advance();
        // Empty braces are a Binary value without bytes.
        if (isSymbol("}"))
            return expectSymbol("}");
        const bool picture = isWord("picture");
        if (!picture && !isWord("file"))
            return fail(QStringLiteral("expected hexadecimal digits, file or picture in braces"));
        advance();
        if (m_token.kind != Token::String)
            return fail(QStringLiteral("expected a quoted file name"));
        // A relative name is resolved against the base folder; an absolute one is taken as it is.
        const QString path = QDir(m_base).filePath(m_token.value);
        advance();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(path));
        const QByteArray data = file.readAll();
        if (picture) {
            // With "picture" the class name and, for a bitmap, the size are put in front of the
            // file's content, so the file on disk is an ordinary image. With "file" the content is
            // the value as it stands.
            v.bytes = pictureValueOf(data);
            if (v.bytes.isEmpty())
                return fail(QStringLiteral("%1 is not a BMP, PNG, JPEG or GIF picture").arg(path));
        } else {
            v.bytes = data;
        }
        return expectSymbol("}");
    }

    bool value(StreamValue& v, int depth) {
        // Depth is raised at the same places as in the stream reader, so a tree accepted here is
        // not too deep to be read back from a stream.
        if (depth > kMaxStreamDepth)
            return fail(QStringLiteral("values nest too deeply"));
        m_valueLine = m_token.line;
        // Kept apart from the field, which nested values overwrite while a list or collection is
        // parsed.
        const int line = m_valueLine;
        const std::optional<ValueType> forced = annotation();
        if (!m_error.isEmpty())
            return false;
        // "!0" is the whole value: nothing follows it, and the current token already belongs to
        // what comes next.
        if (forced && *forced == ValueType::Null) {
            v.type = ValueType::Null;
            return true;
        }
        if (!untypedValue(v, depth, forced))
            return false;
        // Spellings that fix their own type ignore the forced one, so the two are compared here:
        // "!6 [a]" gives a Set where a String was asked for and fails.
        if (forced && v.type != *forced)
            return failAt(line, QStringLiteral("the value does not fit value type %1")
                                    .arg(static_cast<int>(*forced)));
        return true;
    }

    // A value in the type its spelling gives, or in the forced type where the spelling allows.
    bool untypedValue(StreamValue& v, int depth, std::optional<ValueType> forced) {
        switch (m_token.kind) {
        case Token::Number:
            return number(v, forced);
        case Token::String: {
            const QString text = m_token.value;
            advance();
            return stringValue(v, text, forced);
        }
        case Token::Word:
            // With "!7" in front, the words true, false and nil stay identifiers; otherwise they
            // become values of their own types.
            if (!(forced && *forced == ValueType::Ident) &&
                (isWord("true") || isWord("false") || isWord("nil"))) {
                v.type = isWord("true")    ? ValueType::True
                         : isWord("false") ? ValueType::False
                                           : ValueType::Nil;
            } else {
                QByteArray bytes;
                if (!nameBytes(m_token.text, bytes))
                    return false;
                v.type = ValueType::Ident;
                v.text = QString::fromLatin1(bytes);
            }
            advance();
            return true;
        case Token::Symbol:
            if (isSymbol("[")) {
                v.type = ValueType::Set;
                advance();
                // Commas are optional, so "[a, b]" and "[a b]" are the same set. A missing bracket
                // ends in the error below, as the end of the text is no word.
                while (!isSymbol("]")) {
                    QByteArray member;
                    if (m_token.kind != Token::Word)
                        return fail(QStringLiteral("expected a set element"));
                    if (!nameBytes(m_token.text, member))
                        return false;
                    v.set.append(QString::fromLatin1(member));
                    advance();
                    if (isSymbol(","))
                        advance();
                }
                return expectSymbol("]");
            }
            if (isSymbol("(")) {
                v.type = ValueType::List;
                advance();
                while (!isSymbol(")")) {
                    // Catches both the end of the text and a lexer error met on the way, which
                    // fail does not overwrite.
                    if (m_token.kind == Token::End || !m_error.isEmpty())
                        return fail(QStringLiteral("a list is not closed"));
                    StreamValue item;
                    if (!value(item, depth + 1))
                        return false;
                    // In a stream, value type 0 is the byte that ends a list.
                    if (item.type == ValueType::Null)
                        return failAt(m_valueLine,
                                      QStringLiteral("a list cannot hold value type 0"));
                    v.list.append(item);
                    if (isSymbol(","))
                        advance();
                }
                return expectSymbol(")");
            }
            if (isSymbol("{"))
                return binary(v);
            if (isSymbol("<"))
                return collection(v, depth);
            return fail(QStringLiteral("unexpected \"%1\"").arg(m_token.text));
        case Token::End:
            return fail(QStringLiteral("a value is missing"));
        }
        return false;
    }

    bool collection(StreamValue& v, int depth) {
        v.type = ValueType::Collection;
        advance();
        while (!isSymbol(">")) {
            if (!isWord("item"))
                return fail(QStringLiteral("expected item or \">\""));
            advance();
            StreamCollectionItem item;
            if (isSymbol("[")) {
                advance();
                item.hasOrder = true;
                // Goes through value, so the order may carry a type number that sets its width in
                // the stream.
                if (!value(item.order, depth + 1))
                    return false;
                if (!item.order.isInteger())
                    return fail(QStringLiteral("an item's order must be an integer"));
                if (!expectSymbol("]"))
                    return false;
            }
            if (!properties(item.properties, depth + 1))
                return false;
            // The property list also stops at "object", "inherited" and "inline", but an item
            // cannot hold components, so anything except "end" is an error.
            if (!isWord("end"))
                return fail(QStringLiteral("expected end of the item"));
            v.items.append(item);
            advance();
        }
        return expectSymbol(">");
    }

    // Properties up to "end", "object", "inherited" or "inline" (not consumed).
    bool properties(QList<StreamProperty>& list, int depth) {
        for (;;) {
            // Tested on each round, since advancing past a value may have met a broken string
            // without the value itself failing.
            if (!m_error.isEmpty())
                return false;
            if (m_token.kind == Token::End)
                return fail(QStringLiteral("\"end\" is missing"));
            if (isWord("end") || isWord("object") || isWord("inherited") || isWord("inline"))
                return true;
            if (m_token.kind != Token::Word)
                return fail(QStringLiteral("expected a property name"));
            StreamProperty property;
            if (!nameBytes(m_token.text, property.name))
                return false;
            advance();
            if (!expectSymbol("=") || !value(property.value, depth))
                return false;
            list.append(property);
        }
    }

    bool component(StreamComponent& c, int depth) {
        if (depth > kMaxStreamDepth)
            return fail(QStringLiteral("components nest too deeply"));
        if (isWord("inherited") || isWord("inline")) {
            c.hasPrefix = true;
            c.flags = isWord("inherited") ? 0x01 : 0x04;
        } else if (!isWord("object")) {
            return fail(QStringLiteral("expected object"));
        }
        advance();
        // An explicit prefix replaces the flags the word gave: "object !245" sets 0x05. The number
        // is the whole prefix byte as the stream stores it, hence the range from 240 to 255.
        if (isSymbol("!")) {
            advance();
            bool ok = false;
            const int prefix = m_token.text.toInt(&ok);
            if (!ok || prefix < 0xf0 || prefix > 0xff)
                return fail(QStringLiteral("a component prefix runs from 240 to 255"));
            c.hasPrefix = true;
            c.flags = static_cast<quint8>(prefix & 0x0f);
            advance();
        }
        if (m_token.kind != Token::Word)
            return fail(QStringLiteral("expected a component name"));
        if (!nameBytes(m_token.text, c.name))
            return false;
        advance();
        if (!expectSymbol(":"))
            return false;
        if (m_token.kind != Token::Word)
            return fail(QStringLiteral("expected a class name"));
        if (!nameBytes(m_token.text, c.className))
            return false;
        advance();
        if (isSymbol("[")) {
            advance();
            c.hasPrefix = true;
            // Added to the flags already set, so "inherited" with [n] gives 0x03 and a plain
            // "object" with [n] gives 0x02.
            c.flags |= 0x02;
            if (!value(c.childPosition, depth + 1) || !c.childPosition.isInteger())
                return fail(QStringLiteral("a child position must be an integer"));
            if (!expectSymbol("]"))
                return false;
        } else if (c.flags & 0x02) {
            // The stream writer puts out a child position whenever flag 0x02 is set, so the flag
            // without a value is refused here.
            return fail(QStringLiteral("a component prefix with a child position needs [n]"));
        }
        if (!properties(c.properties, depth + 1))
            return false;
        // The property list ended at "end" or at a word that opens a component, so children start
        // here. Properties cannot follow a child: a name at this point fails with "expected
        // object", in line with the stream, where properties come first.
        while (!isWord("end")) {
            StreamComponent child;
            if (!component(child, depth + 1))
                return false;
            c.children.append(child);
        }
        advance();
        // The "end" was found, but the token behind it may have brought a lexer error.
        return m_error.isEmpty();
    }

    Lexer m_lexer;
    QString m_base;
    Token m_token;
    QString m_error;
    int m_valueLine = 0;
};

} // namespace

// Decides by the first bytes of the content and not by a file name; an empty result means the
// format has no class here.
QByteArray graphicClassFor(const QByteArray& image) {
    if (image.startsWith("\x89PNG\r\n\x1a\n"))
        return "TPngImage";
    if (image.startsWith("\xff\xd8\xff"))
        return "TJPEGImage";
    if (image.startsWith("GIF87a") || image.startsWith("GIF89a"))
        return "TGIFImage";
    if (image.startsWith("BM"))
        return "TBitmap";
    return {};
}

QByteArray pictureValueOf(const QByteArray& image) {
    const QByteArray graphicClass = graphicClassFor(image);
    if (graphicClass.isEmpty())
        return {};
    // The first byte is the length of the class name. A PNG of 100 bytes gives 1 + 9 + 100 = 110
    // bytes; a bitmap of 100 bytes also gets its size as four little-endian bytes, 1 + 7 + 4 + 100
    // = 112.
    QByteArray value = char(graphicClass.size()) + graphicClass;
    if (graphicClass == "TBitmap") {
        QByteArray size(4, '\0');
        qToLittleEndian(static_cast<qint32>(image.size()), size.data());
        value += size;
    }
    return value + image;
}

// Returns the complete text or the first reason it cannot be written. The sink runs during the
// walk, so it may already have been handed pictures when a later value makes the whole conversion
// fail.
base::Result<QString> componentToText(const StreamComponent& root, const PictureSink& pictures) {
    TextWriter writer;
    writer.pictures = pictures;
    writer.component(0, root);
    if (!writer.error.isEmpty())
        return base::Result<QString>::failure(writer.error);
    return writer.out;
}

// The base folder is used for the names in {file} and {picture} alone; text without them does not
// touch the disk.
base::Result<StreamComponent> componentFromText(const QString& text, const QString& baseFolder) {
    return Parser(text, baseFolder).parse();
}

} // namespace ui
