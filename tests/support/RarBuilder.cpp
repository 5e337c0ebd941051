/*
 * Collects members in memory and serialises them into one RAR 4 or RAR 5 archive, the version
 * given at construction choosing the layout. Both layouts write a signature, a main header, then
 * for each member a header directly followed by its bytes, and an end block. Callers only append
 * fields in order; the block helpers add the sizes and checksums once the fields are complete.
 * Nothing is compressed, so the packed and unpacked sizes are the same number.
 */
#include "support/RarBuilder.h"

#include <zlib.h>

namespace testsupport {

namespace {

quint32 crc32Of(const QByteArray& bytes) {
    return quint32(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

void put16(QByteArray& out, quint32 value) {
    out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}
void put32(QByteArray& out, quint32 value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}
// Seven bits go into each byte, lowest group first, with the high bit set while more follow: 300
// becomes ac 02. The loop tests at its end so that zero still yields one byte.
void putVint(QByteArray& out, quint64 value) {
    do {
        quint8 byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.append(char(byte));
    } while (value);
}

// RAR 4 block: CRC16 (low half of the CRC32 of everything after it), type, flags, size.
QByteArray rar4Block(quint8 type, quint16 flags, const QByteArray& fields) {
    QByteArray body;
    body.append(char(type));
    put16(body, flags);
    // The size counts the whole header: CRC 2, type 1, flags 2 and this field 2 make the 7, so the
    // main block with its six field bytes says 13. Member data follows the block and is not
    // counted.
    put16(body, quint32(7 + fields.size()));
    body.append(fields);
    QByteArray block;
    put16(block, crc32Of(body) & 0xffff);
    return block + body;
}

// RAR 5 block: CRC32, then the size of everything after the size field.
QByteArray rar5Block(const QByteArray& body) {
    QByteArray sized;
    putVint(sized, quint64(body.size()));
    sized.append(body);
    QByteArray block;
    // The checksum covers the size field as well, so it is taken over sized and not over body.
    put32(block, crc32Of(sized));
    return block + sized;
}

// The year counts from 1980 at bit 25, so 40 is 2020; the month sits at bit 21, the day at bit 16,
// and the zero low half is midnight.
constexpr quint32 kDosTime = (40u << 25) | (1u << 21) | (1u << 16); // 2020-01-01
constexpr quint8 kHostWin32 = 2;
constexpr quint32 kAttrArchive = 0x20;
constexpr quint32 kAttrDirectory = 0x10;

} // namespace

RarBuilder& RarBuilder::addFile(const QByteArray& name, const QByteArray& data) {
    m_members.append({name, data, false});
    return *this;
}

RarBuilder& RarBuilder::addFolder(const QByteArray& name) {
    m_members.append({name, {}, true});
    return *this;
}

QByteArray RarBuilder::build() const {
    return m_version == Version::Rar4 ? buildRar4() : buildRar5();
}

QByteArray RarBuilder::buildRar4() const {
    QByteArray out = QByteArray::fromHex("526172211a0700");
    out += rar4Block(0x73, 0, QByteArray(6, '\0'));
    for (const Member& member : m_members) {
        QByteArray fields;
        put32(fields, quint32(member.data.size())); // packed size
        put32(fields, quint32(member.data.size())); // unpacked size
        fields.append(char(kHostWin32));
        put32(fields, crc32Of(member.data));
        put32(fields, kDosTime);
        fields.append(char(20));   // version needed: 2.0
        fields.append(char(0x30)); // method: store
        put16(fields, quint32(member.name.size()));
        put32(fields, member.folder ? kAttrDirectory : kAttrArchive);
        fields.append(member.name);
        // 0x8000 says that data of the packed size follows the header; all three bits of 0x00e0
        // together mark a folder.
        const quint16 flags = 0x8000 | (member.folder ? 0x00e0 : 0);
        out += rar4Block(0x74, flags, fields);
        out += member.data;
    }
    out += rar4Block(0x7b, 0x4000, {});
    return out;
}

QByteArray RarBuilder::buildRar5() const {
    QByteArray out = QByteArray::fromHex("526172211a070100");
    QByteArray main;
    putVint(main, 1); // main archive header
    putVint(main, 0); // header flags
    putVint(main, 0); // archive flags
    out += rar5Block(main);
    for (const Member& member : m_members) {
        QByteArray file;
        putVint(file, 2);      // file header
        putVint(file, 0x0002); // a data area follows
        // Present because of the flag 0x0002 just above; the same length comes again below as the
        // unpacked size.
        putVint(file, quint64(member.data.size()));
        putVint(file, member.folder ? 0x0001 : 0x0004); // folder, or data CRC present
        putVint(file, quint64(member.data.size()));
        putVint(file, member.folder ? kAttrDirectory : kAttrArchive);
        // The reader expects this field exactly when the file flags hold 0x0004, so the two
        // conditions must change together.
        if (!member.folder)
            put32(file, crc32Of(member.data));
        putVint(file, 0); // compression: version 0, stored
        putVint(file, 0); // host: Windows
        putVint(file, quint64(member.name.size()));
        file.append(member.name);
        out += rar5Block(file);
        out += member.data;
    }
    QByteArray end;
    putVint(end, 5);
    putVint(end, 0);
    putVint(end, 0);
    out += rar5Block(end);
    return out;
}

} // namespace testsupport
