/*
 * Builds a zip archive in memory from the collected members and can write it to a file. In one
 * pass, build() appends each member's local header and data to the output and its matching
 * directory record to a second buffer. That buffer and the end record follow once all the offsets
 * are known. Names, flags and modes are written as given, without checks.
 */
#include "support/ZipBuilder.h"

#include <QFile>
#include <zlib.h>

namespace testsupport {

namespace {

void put16(QByteArray& out, quint32 value) {
    out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}
void put32(QByteArray& out, quint32 value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Negative window bits give a bare deflate stream without zlib's header and checksum, as zip
// expects. The buffer has the size of deflateBound, so a single call with Z_FINISH can complete
// the stream.
QByteArray rawDeflate(const QByteArray& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

ZipBuilder& ZipBuilder::add(Member member) {
    m_members.append(std::move(member));
    return *this;
}

ZipBuilder& ZipBuilder::addFile(const QByteArray& name, const QByteArray& data) {
    return add({name, data});
}

ZipBuilder& ZipBuilder::addFolder(const QByteArray& name) {
    return add({name, {}, false, false, 040755});
}

QByteArray ZipBuilder::build() const {
    QByteArray out;
    QByteArray central;
    for (const Member& m : m_members) {
        // Taken over the original data, also when the member is deflated.
        const quint32 crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(m.data.constData()), uInt(m.data.size())));
        const QByteArray stored = m.deflate ? rawDeflate(m.data) : m.data;
        const quint32 flags = m.utf8Flag ? 0x0800 : 0;
        const quint32 method = m.deflate ? 8 : 0;
        // Must be read before the local header is appended, since the directory record points at
        // that header's first byte.
        const quint32 offset = quint32(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put32(out, 0); // time and date
        put32(out, crc);
        put32(out, quint32(stored.size()));
        put32(out, quint32(m.data.size()));
        put16(out, quint32(m.name.size()));
        put16(out, 0);
        out += m.name;
        out += stored;

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20); // made by Unix, so the mode counts
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put32(central, 0);
        put32(central, crc);
        put32(central, quint32(stored.size()));
        put32(central, quint32(m.data.size()));
        put16(central, quint32(m.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix mode fills the upper half and the DOS folder bit the lower: 040755 is 0x41ed,
        // so a folder gets 0x41ed0010. A symbolic link's 0120777 lacks the bit 040000 and gets no
        // folder bit.
        put32(central, (m.unixMode << 16) | ((m.unixMode & 040000) ? 0x10 : 0));
        put32(central, offset);
        central += m.name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same here.
    put16(out, quint32(m_members.size()));
    put16(out, quint32(m_members.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool ZipBuilder::writeTo(const QString& path) const {
    QFile file(path);
    const QByteArray bytes = build();
    // A short write counts as failure, as does a file that cannot be opened.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace testsupport
