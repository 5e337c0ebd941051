/*
 * Turns the typed values of a skin stream into Qt values. The converters return an empty optional
 * when the type does not fit, which lets a caller such as applyFontProperty keep the setting it
 * had. Pictures go through pictureBytes, which strips the wrapping, and then through the
 * size-checked decoder. windowKeyColour and keyedOut serve windows that treat one colour as
 * transparent.
 */
#include "ui/SkinValues.h"

#include "skin/ComponentText.h"
#include "ui/MainForm.h"
#include "ui/SkinLimits.h"

#include <QHash>
#include <QtEndian>

namespace ui {

std::optional<qint64> integerValue(const StreamValue& value) {
    if (value.isInteger())
        return value.integer;
    return std::nullopt;
}

std::optional<bool> boolValue(const StreamValue& value) {
    if (value.type == ValueType::True)
        return true;
    if (value.type == ValueType::False)
        return false;
    return std::nullopt;
}

// A bare identifier counts as text too, so a word written without quotes is accepted where a
// string is expected.
std::optional<QString> textValue(const StreamValue& value) {
    if (value.isString() || value.type == ValueType::Ident)
        return value.asText();
    return std::nullopt;
}

namespace {

// Red sits in the lowest byte, the reverse of Qt's order: 0x000080 gives red 128 and no green or
// blue, which is clMaroon.
QColor fromColorRef(quint32 bgr) {
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// The system colours skins name, as a classic Windows desktop shows them.
std::optional<QColor> systemColor(quint32 index) {
    // An index not listed gets the button-face grey, so a system colour number always yields some
    // colour.
    switch (index) {
    case 5: // window
        return QColor(Qt::white);
    case 8:  // window text
    case 18: // button text
        return QColor(Qt::black);
    case 15: // button face
        return QColor(240, 240, 240);
    case 16: // button shadow
        return QColor(160, 160, 160);
    case 13: // highlight
        return QColor(0, 120, 215);
    case 14: // highlight text
        return QColor(Qt::white);
    default:
        return QColor(240, 240, 240);
    }
}

} // namespace

std::optional<QColor> colorValue(const StreamValue& value) {
    if (value.isInteger()) {
        // The cast keeps the low 32 bits, so a negative number shows its top bit as well:
        // -2147483633 becomes 0x8000000F, whose low byte 15 selects the button face.
        const auto bits = static_cast<quint32>(value.integer);
        if (bits & 0x80000000u)
            return systemColor(bits & 0xff);
        return fromColorRef(bits);
    }
    if (value.type != ValueType::Ident)
        return std::nullopt;
    static const QHash<QString, quint32> named = {
        {QStringLiteral("clBlack"), 0x000000},  {QStringLiteral("clMaroon"), 0x000080},
        {QStringLiteral("clGreen"), 0x008000},  {QStringLiteral("clOlive"), 0x008080},
        {QStringLiteral("clNavy"), 0x800000},   {QStringLiteral("clPurple"), 0x800080},
        {QStringLiteral("clTeal"), 0x808000},   {QStringLiteral("clGray"), 0x808080},
        {QStringLiteral("clSilver"), 0xC0C0C0}, {QStringLiteral("clRed"), 0x0000FF},
        {QStringLiteral("clLime"), 0x00FF00},   {QStringLiteral("clYellow"), 0x00FFFF},
        {QStringLiteral("clBlue"), 0xFF0000},   {QStringLiteral("clFuchsia"), 0xFF00FF},
        {QStringLiteral("clAqua"), 0xFFFF00},   {QStringLiteral("clWhite"), 0xFFFFFF},
    };
    // Names are matched exactly, including case. Plain colours are tried first, then system
    // colours; a name in neither table gives no colour.
    const auto found = named.constFind(value.text);
    if (found != named.cend())
        return fromColorRef(*found);
    static const QHash<QString, quint32> system = {
        {QStringLiteral("clBtnFace"), 15},       {QStringLiteral("clWindow"), 5},
        {QStringLiteral("clWindowText"), 8},     {QStringLiteral("clBtnText"), 18},
        {QStringLiteral("clBtnShadow"), 16},     {QStringLiteral("clHighlight"), 13},
        {QStringLiteral("clHighlightText"), 14},
    };
    const auto sys = system.constFind(value.text);
    if (sys != system.cend())
        return systemColor(*sys);
    return std::nullopt;
}

namespace {
// Larger sizes than any window could show; skins giving more get this.
constexpr qint64 kMaxFontSize = 512;
} // namespace

// The result tells whether the name belongs to the font, not whether the value was usable. A known
// name with an unfit value, or an unknown one beginning with "Font.", still returns true and
// leaves the font unchanged.
bool applyFontProperty(QFont& font, QColor& color, QByteArrayView name, const StreamValue& value) {
    if (name == "Font.Name") {
        if (const auto text = textValue(value))
            font.setFamily(*text);
    } else if (name == "Font.Size") {
        // Qt needs a point size above zero, so zero and negative sizes are ignored. The cap is
        // applied before the cast to int, so 5000000000 becomes 512 instead of overflowing.
        if (const auto size = integerValue(value); size && *size > 0)
            font.setPointSize(static_cast<int>(std::min(*size, kMaxFontSize)));
    } else if (name == "Font.Height") {
        // Negative heights count the character alone, positive ones the cell: the size either way.
        if (const auto height = integerValue(value); height && *height != 0)
            font.setPixelSize(static_cast<int>(*height < -kMaxFontSize || *height > kMaxFontSize
                                                   ? kMaxFontSize
                                                   : std::abs(*height)));
    } else if (name == "Font.Color") {
        if (const auto c = colorValue(value))
            color = *c;
    } else if (name == "Font.Style") {
        // The set replaces the whole style: a flag missing from it is switched off, and an empty
        // set clears all four.
        font.setBold(value.set.contains(QStringLiteral("fsBold")));
        font.setItalic(value.set.contains(QStringLiteral("fsItalic")));
        font.setUnderline(value.set.contains(QStringLiteral("fsUnderline")));
        font.setStrikeOut(value.set.contains(QStringLiteral("fsStrikeOut")));
    } else {
        return name.startsWith("Font.");
    }
    return true;
}

QByteArray pictureBytes(const QByteArray& value) {
    QByteArray data = value;
    // A graphic class name ("TPngImage", ...) as a short string.
    if (!data.isEmpty()) {
        // The first byte is the length of the name: 9 followed by "TPngImage" removes 10 bytes.
        // The checks on length also ensure that data[1] exists, and the identifier test keeps
        // binary data that merely has a T there from being cut.
        const int length = static_cast<unsigned char>(data[0]);
        if (length > 0 && length < data.size() && data[1] == 'T') {
            bool identifier = true;
            for (char c : data.mid(1, length))
                identifier =
                    identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
            if (identifier)
                data = data.mid(1 + length);
        }
    }
    // Data already recognised as a picture is returned whole, before its first four bytes could be
    // read as a length.
    if (!graphicClassFor(data).isEmpty())
        return data;
    if (data.size() > 4) {
        // A length that is zero, negative or longer than the remaining data is refused. The bytes
        // 10 27 00 00 mean 10000: at least that many must follow, and whatever comes after them is
        // cut off.
        const qint64 length = qFromLittleEndian<qint32>(data.constData());
        const QByteArray rest = data.mid(4);
        if (length > 0 && length <= rest.size() && !graphicClassFor(rest).isEmpty())
            return rest.left(length);
    }
    return {};
}

std::optional<QColor> windowKeyColour(const QWidget* widget) {
    const auto* form = dynamic_cast<const TuForm*>(widget->window());
    if (!form || !form->TransparentColor)
        return std::nullopt;
    return form->TransparentColorValue;
}

QImage keyedOut(const QImage& picture, const QColor& key) {
    if (picture.isNull())
        return picture;
    // The 32-bit format without premultiplied alpha keeps each pixel's colour as stored, so it can
    // be compared directly. Writing through scanLine detaches the copy, and the caller's picture
    // stays as it was.
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked out of the comparison, so a pixel of the key colour matches at any opacity.
    // Zero is fully transparent black.
    const QRgb keyRgb = key.rgb() & RGB_MASK;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & RGB_MASK) == keyRgb)
                line[x] = 0;
    }
    return keyed;
}

QImage pictureImage(const QByteArray& value) {
    return limits::decodePicture(pictureBytes(value));
}

} // namespace ui
