/*
 * Builds a minimal PE image whose one section holds a version resource. The version tree is made
 * first from nested blocks, then wrapped in a resource directory, and last placed behind headers
 * that point to it. Sizes flow outwards, so each layer is finished before the one around it is
 * written.
 */
#include "support/PeImage.h"

#include <QList>
#include <QtEndian>

namespace testsupport {

namespace {

void put16(QByteArray& b, qsizetype at, quint16 v) {
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}

void pad4(QByteArray& b) {
    while (b.size() % 4)
        b.append('\0');
}

QByteArray utf16z(const QString& text) {
    QByteArray bytes;
    const QString terminated = text + QChar(0);
    for (QChar c : terminated) {
        bytes.append(static_cast<char>(c.unicode() & 0xff));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// wLength, wValueLength, wType, key, padding, value, padding, children.
QByteArray block(const QString& key, const QByteArray& value, quint16 valueLength, quint16 type,
                 const QList<QByteArray>& children = {}) {
    // The six header bytes are reserved now and filled in at the end, when the total length is
    // known.
    QByteArray b(6, '\0');
    b += utf16z(key);
    pad4(b);
    b += value;
    // Padding goes before each child and not after the last, so the recorded length has no
    // trailing padding. Offsets count from the block's own start, which works because blocks are
    // themselves placed at multiples of four.
    for (const QByteArray& child : children) {
        pad4(b);
        b += child;
    }
    put16(b, 0, static_cast<quint16>(b.size()));
    put16(b, 2, valueLength);
    put16(b, 4, type);
    return b;
}

QByteArray stringEntry(const QString& name, const QString& text) {
    // Text values are measured in UTF-16 units including the terminator: "test" counts 5 although
    // it takes 10 bytes.
    return block(name, utf16z(text), static_cast<quint16>(text.size() + 1), 1);
}

} // namespace

QByteArray peWithVersion(const QString& description, const QString& version, quint16 language,
                         quint16 codePage, bool pe32Plus) {
    // Language and code page as four hex digits each: 1033 and 1200 give "040904b0".
    const QString tableKey = QStringLiteral("%1%2")
                                 .arg(language, 4, 16, QLatin1Char('0'))
                                 .arg(codePage, 4, 16, QLatin1Char('0'));
    // Apart from the signature the fixed part stays zero, so the version is present only as the
    // FileVersion string.
    QByteArray fixed(52, '\0');
    put32(fixed, 0, 0xFEEF04BD);
    QByteArray translation(4, '\0');
    put16(translation, 0, language);
    put16(translation, 2, codePage);
    const QByteArray versionInfo =
        block(QStringLiteral("VS_VERSION_INFO"), fixed, 52, 0,
              {block(QStringLiteral("StringFileInfo"), {}, 0, 1,
                     {block(tableKey, {}, 0, 1,
                            {stringEntry(QStringLiteral("CompanyName"), QStringLiteral("test")),
                             stringEntry(QStringLiteral("FileDescription"), description),
                             stringEntry(QStringLiteral("FileVersion"), version)})}),
               block(QStringLiteral("VarFileInfo"), {}, 0, 1,
                     {block(QStringLiteral("Translation"), translation, 4, 0)})});

    constexpr quint32 kSectionRva = 0x1000;
    constexpr quint32 kRawOffset = 0x400;
    // Three directory levels (type 16, name 1, the language), one data entry, the data.
    QByteArray rsrc(16 + 8 + 16 + 8 + 16 + 8 + 16, '\0');
    // Each level is a 16-byte header, whose count of numbered entries sits at offset 14, and one
    // 8-byte entry. The levels therefore start at 0, 24 and 48, and the data entry at 72.
    put16(rsrc, 14, 1);
    put32(rsrc, 16, 16);
    // The high bit marks an offset to another directory; the last level leaves it clear because it
    // points to the data entry.
    put32(rsrc, 20, 0x80000000u | 24);
    put16(rsrc, 24 + 14, 1);
    put32(rsrc, 24 + 16, 1);
    put32(rsrc, 24 + 20, 0x80000000u | 48);
    put16(rsrc, 48 + 14, 1);
    put32(rsrc, 48 + 16, language);
    put32(rsrc, 48 + 20, 72);
    pad4(rsrc);
    const qsizetype dataOffset = rsrc.size();
    // The data entry holds an RVA, not an offset within the section: the data at 88 becomes
    // 0x1058, which a reader maps to file offset 0x458.
    put32(rsrc, 72, kSectionRva + static_cast<quint32>(dataOffset));
    put32(rsrc, 76, static_cast<quint32>(versionInfo.size()));
    rsrc += versionInfo;

    const qsizetype peOffset = 0x80;
    // Both sizes cover 16 data directories of 8 bytes: 112 + 128 for PE32+, 96 + 128 for PE32.
    const quint16 optionalSize = pe32Plus ? 240 : 224;
    QByteArray image(kRawOffset, '\0');
    image.replace(0, 2, "MZ");
    put32(image, 0x3c, peOffset);
    image.replace(peOffset, 4, QByteArray("PE\0\0", 4));
    const qsizetype coff = peOffset + 4;
    put16(image, coff, pe32Plus ? 0x8664 : 0x14c);
    put16(image, coff + 2, 1);
    put16(image, coff + 16, optionalSize);
    const qsizetype optional = coff + 20;
    put16(image, optional, pe32Plus ? 0x20b : 0x10b);
    const qsizetype directories = optional + (pe32Plus ? 112 : 96);
    // The directory count sits just before the table; the resource entry is the third, hence 16
    // bytes in.
    put32(image, directories - 4, 16);
    put32(image, directories + 16, kSectionRva);
    put32(image, directories + 20, static_cast<quint32>(rsrc.size()));
    const qsizetype section = optional + optionalSize;
    image.replace(section, 5, ".rsrc");
    put32(image, section + 8, static_cast<quint32>(rsrc.size()));
    put32(image, section + 12, kSectionRva);
    put32(image, section + 16, static_cast<quint32>(rsrc.size()));
    put32(image, section + 20, kRawOffset);
    // The header part is exactly kRawOffset bytes long, so the appended section lands where its
    // header says.
    return image + rsrc;
}

} // namespace testsupport
