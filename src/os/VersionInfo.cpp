/*
 * Extracts description, version, settings fingerprint and manifest from an executable by walking
 * its binary headers. Both entry points wrap their source in Bytes, which checks ranges and
 * decodes fields, and hand it to versionInfoOf(). That looks for PE resources first and turns to
 * the ELF note only when it finds neither a version nor a manifest. A version resource is parsed
 * into a tree of blocks, from which the texts are then picked by key. Malformed input ends a
 * search with an empty optional, so callers see empty texts, not an error.
 */
#include "os/VersionInfo.h"

#include "os/SharedReadFile.h"

#include <QList>
#include <QtEndian>
#include <functional>
#include <limits>
#include <optional>

namespace os {

namespace {

// Little-endian fields of a file or of a buffer read out of it; reads outside
// the data give nothing.
class Bytes {
public:
    using Reader = std::function<std::optional<QByteArray>(qint64 offset, qint64 count)>;
    // A size of -1, which SharedReadFile::size() gives on failure, makes has() refuse every range,
    // so the file reads as having no information.
    Bytes(Reader reader, qint64 size) : m_read(std::move(reader)), m_size(size) {}
    // The lambda holds its own QByteArray, so the reader stays valid after the argument is gone.
    explicit Bytes(QByteArray data)
        : m_read([data](qint64 offset, qint64 count) {
              return std::optional(data.mid(offset, count));
          }),
          m_size(data.size()) {}

    qint64 size() const { return m_size; }
    // Compares with the space left instead of adding, since offset + count could overflow for
    // values taken from the file.
    bool has(qint64 offset, qint64 count) const {
        return offset >= 0 && count >= 0 && offset <= m_size && count <= m_size - offset;
    }
    template <typename T> std::optional<T> at(qint64 offset) const {
        const QByteArray field = mid(offset, sizeof(T));
        if (field.size() != sizeof(T))
            return std::nullopt;
        return qFromLittleEndian<T>(field.constData());
    }
    // Empty for a refused range, a failed read and a count of 0 alike; callers that must tell
    // these apart check the size or call has() first.
    QByteArray mid(qint64 offset, qint64 count) const {
        if (!has(offset, count))
            return {};
        return m_read(offset, count).value_or(QByteArray());
    }
    bool startsWith(QByteArrayView prefix) const { return mid(0, prefix.size()) == prefix; }

private:
    Reader m_read;
    qint64 m_size;
};

// ---- PE version resources ----

struct Section {
    quint32 virtualAddress, virtualSize, rawSize, rawOffset;
};

// A node that owns its value and its children. Type 1 marks the value as text.
struct VersionBlock {
    QString key;
    QByteArray value;
    quint16 type = 0;
    QList<VersionBlock> children;
};

// Rounds up to a multiple of 4 by adding 3 and clearing the two low bits: 30 becomes 32, and 32
// stays 32.
qint64 align4(qint64 offset) {
    return (offset + 3) & ~qint64(3);
}

// One block of a VS_VERSIONINFO tree: length, value length, type, key, value, children.
std::optional<VersionBlock> parseBlock(const Bytes& bytes, qint64 offset, qint64 end, int depth) {
    const auto length = bytes.at<quint16>(offset);
    const auto valueLength = bytes.at<quint16>(offset + 2);
    const auto type = bytes.at<quint16>(offset + 4);
    // The three header fields take 6 bytes, so a smaller length is malformed. A block must also
    // end inside its parent, and the depth limit bounds the recursion on nested input.
    if (!length || !valueLength || !type || *length < 6 || offset + *length > end || depth > 8)
        return std::nullopt;
    const qint64 blockEnd = offset + *length;
    VersionBlock block;
    block.type = *type;
    qint64 at = offset + 6;
    // The key has no stored length: it runs to a zero unit, which must start before the block's
    // end.
    for (;;) {
        const auto unit = bytes.at<quint16>(at);
        if (!unit || at >= blockEnd)
            return std::nullopt;
        at += 2;
        if (*unit == 0)
            break;
        block.key += QChar(*unit);
    }
    // Padding counts from the start of the resource, not of the block. In a block at offset 0, the
    // key "Translation" takes 24 bytes with its terminator, so it ends at 30 and the value starts
    // at 32.
    at = align4(at);
    // Text values count UTF-16 units, binary values bytes.
    const qint64 valueBytes = *type == 1 ? qint64(*valueLength) * 2 : *valueLength;
    // Cut to what the block still holds; the inner max covers padding that has already moved past
    // the block's end.
    block.value = bytes.mid(at, std::min<qint64>(valueBytes, std::max<qint64>(0, blockEnd - at)));
    // Advances by the declared length, not the cut one, so a value that overruns the block leaves
    // no room for children.
    at = align4(at + valueBytes);
    while (at + 6 <= blockEnd) {
        auto child = parseBlock(bytes, at, blockEnd, depth + 1);
        // A malformed child ends the list but keeps the siblings read before it.
        if (!child)
            break;
        // Readable here because parseBlock() has just accepted it, and at least 6, so the loop
        // always moves forward.
        const qint64 childLength = *bytes.at<quint16>(at);
        block.children.append(std::move(*child));
        at = align4(at + childLength);
    }
    return block;
}

// The result points into `parent` and is valid only while that tree lives. Ignoring case matters
// for string table names, whose hex digits may be written in either case.
const VersionBlock* child(const VersionBlock& parent, const QString& key) {
    for (const VersionBlock& c : parent.children)
        if (c.key.compare(key, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The stored length may take in the terminator or padding, so the text stops at the first NUL. An
// odd last byte is dropped.
QString textValue(const QByteArray& value) {
    QString text(reinterpret_cast<const QChar*>(value.constData()), value.size() / 2);
    const qsizetype nul = text.indexOf(QChar(0));
    return nul >= 0 ? text.left(nul) : text;
}

// Maps an address in the loaded image to a file position through the section holding it: with
// virtualAddress 0x1000 and rawOffset 0x400, 0x1010 gives 0x410. The result may lie past the end
// of the file, so callers rely on the range checks in Bytes.
std::optional<qint64> rvaToOffset(const QList<Section>& sections, quint32 rva) {
    for (const Section& s : sections) {
        const qint64 extent = std::max(s.virtualSize, s.rawSize);
        // Widened to 64 bits because the end of a section can pass 32 bits and would wrap to a
        // small address.
        if (rva >= s.virtualAddress && rva < qint64(s.virtualAddress) + extent)
            return qint64(s.rawOffset) + (rva - s.virtualAddress);
    }
    return std::nullopt;
}

// The entry of a resource directory with the given id, or its first entry.
std::optional<quint32> directoryEntry(const Bytes& bytes, qint64 directory,
                                      std::optional<quint32> id) {
    // The entry counts sit at 12 and 14 of a 16-byte directory header; entries of 8 bytes follow,
    // those with names before those with ids.
    const auto named = bytes.at<quint16>(directory + 12);
    const auto ids = bytes.at<quint16>(directory + 14);
    if (!named || !ids)
        return std::nullopt;
    for (int i = 0; i < *named + *ids && i < 4096; ++i) {
        const qint64 entry = directory + 16 + i * 8;
        const auto name = bytes.at<quint32>(entry);
        const auto target = bytes.at<quint32>(entry + 4);
        if (!name || !target)
            return std::nullopt;
        // A set high bit means the entry is identified by a string, so it cannot match a numeric
        // id. Without an id the first entry is taken, whichever kind it is.
        if (!id || (!(*name & 0x80000000u) && *name == *id))
            return *target;
    }
    return std::nullopt;
}

// The bytes of a Windows executable's first resource of the given type.
std::optional<QByteArray> peResource(const Bytes& bytes, quint32 type) {
    const auto peOffset = bytes.at<quint32>(0x3c);
    if (!bytes.startsWith("MZ") || !peOffset ||
        bytes.mid(*peOffset, 4) != QByteArrayView("PE\0\0", 4))
        return std::nullopt;
    const qint64 coff = qint64(*peOffset) + 4;
    const auto sectionCount = bytes.at<quint16>(coff + 2);
    const auto optionalSize = bytes.at<quint16>(coff + 16);
    const qint64 optional = coff + 20;
    const auto magic = bytes.at<quint16>(optional);
    if (!sectionCount || !optionalSize || !magic || (*magic != 0x10b && *magic != 0x20b))
        return std::nullopt;
    // The data directories start after the fixed part of the optional header, which is longer in
    // the 64-bit format (magic 0x20b). Their count is the field just before them.
    const qint64 directories = optional + (*magic == 0x10b ? 96 : 112);
    const auto directoryCount = bytes.at<quint32>(directories - 4);
    // Resources are the third directory, index 2 at 8 bytes each, hence the minimum count of 3
    // below.
    const auto resourceRva = bytes.at<quint32>(directories + 2 * 8);
    if (!directoryCount || *directoryCount < 3 || !resourceRva || *resourceRva == 0)
        return std::nullopt;

    QList<Section> sections;
    // The section table follows the optional header at its declared size, not at the end of the
    // directories read here.
    const qint64 table = optional + *optionalSize;
    for (int i = 0; i < *sectionCount && i < 96; ++i) {
        const qint64 s = table + i * 40;
        const auto va = bytes.at<quint32>(s + 12), vs = bytes.at<quint32>(s + 8);
        const auto rs = bytes.at<quint32>(s + 16), ro = bytes.at<quint32>(s + 20);
        if (!va || !vs || !rs || !ro)
            return std::nullopt;
        sections.append({*va, *vs, *rs, *ro});
    }
    const auto root = rvaToOffset(sections, *resourceRva);
    if (!root)
        return std::nullopt;
    constexpr quint32 kSubdirectory = 0x80000000u;
    qint64 directory = *root;
    std::optional<quint32> target;
    // The tree has three levels: type, name and language. Only the type is asked for; the other
    // two take their first entry.
    for (const std::optional<quint32> id :
         {std::optional<quint32>(type), std::optional<quint32>(), std::optional<quint32>()}) {
        target = directoryEntry(bytes, directory, id);
        if (!target)
            return std::nullopt;
        // Subdirectory offsets count from the root of the resource section, not from the directory
        // that refers to them.
        if (*target & kSubdirectory)
            directory = *root + (*target & ~kSubdirectory);
        else
            break;
    }
    // Still a directory after three levels, so there is no data entry to read.
    if (*target & kSubdirectory)
        return std::nullopt;
    const qint64 dataEntry = *root + *target;
    // Unlike the offsets within the tree, the data entry holds an image address, which has to go
    // through the section table again.
    const auto dataRva = bytes.at<quint32>(dataEntry);
    const auto dataSize = bytes.at<quint32>(dataEntry + 4);
    if (!dataRva || !dataSize)
        return std::nullopt;
    const auto data = rvaToOffset(sections, *dataRva);
    // Checked before mid(), whose empty answer for a bad range would otherwise pass as a resource
    // that was found.
    if (!data || !bytes.has(*data, *dataSize))
        return std::nullopt;
    return bytes.mid(*data, *dataSize);
}

constexpr quint32 kVersionResource = 16;
constexpr quint32 kManifestResource = 24;

// Uses only the first language and code page pair of Translation to choose the string table. A
// missing block on the way leaves the texts empty.
FileVersionInfo fromVersionResource(const VersionBlock& root) {
    FileVersionInfo info;
    const VersionBlock* var = child(root, QStringLiteral("VarFileInfo"));
    const VersionBlock* translation = var ? child(*var, QStringLiteral("Translation")) : nullptr;
    const VersionBlock* strings = child(root, QStringLiteral("StringFileInfo"));
    if (!translation || translation->value.size() < 4 || !strings)
        return info;
    const quint16 language = qFromLittleEndian<quint16>(translation->value.constData());
    const quint16 codePage = qFromLittleEndian<quint16>(translation->value.constData() + 2);
    // Four hex digits each: language 0x0409 with code page 1200 (0x04b0) gives "040904b0".
    const QString tableKey = QStringLiteral("%1%2")
                                 .arg(language, 4, 16, QLatin1Char('0'))
                                 .arg(codePage, 4, 16, QLatin1Char('0'));
    const VersionBlock* table = child(*strings, tableKey);
    if (!table)
        return info;
    if (const VersionBlock* d = child(*table, QStringLiteral("FileDescription")))
        info.FileDescription = textValue(d->value);
    if (const VersionBlock* v = child(*table, QStringLiteral("FileVersion")))
        info.FileVersion = textValue(v->value);
    if (const VersionBlock* f = child(*table, QStringLiteral("SettingsFingerprint")))
        info.SettingsFingerprint = textValue(f->value);
    return info;
}

// ---- ELF version notes ----

// base + add as a file offset, or nothing when it passes what a file can hold
// (64-bit offsets from the file are untrusted and may be near 2^64).
std::optional<qint64> offsetPlus(quint64 base, quint64 add) {
    constexpr quint64 kMax = quint64(std::numeric_limits<qint64>::max());
    // `base` is tested first so that kMax - base cannot wrap below zero.
    if (base > kMax || add > kMax - base)
        return std::nullopt;
    return static_cast<qint64>(base + add);
}

std::optional<FileVersionInfo> elfVersionNote(const Bytes& bytes) {
    const QByteArray ident = bytes.mid(0, 6);
    if (!ident.startsWith("\x7f"
                          "ELF") ||
        ident.size() < 6 || ident[5] != 1)
        return std::nullopt; // little-endian only
    // Byte 4 of the identification gives the class: 2 is 64-bit, and any other value is read with
    // the 32-bit layout.
    const bool is64 = ident[4] == 2;
    // An unreadable 32-bit offset becomes 0, but the fields after it are then unreadable too, so
    // the check below still stops.
    const auto shoff = is64 ? bytes.at<quint64>(0x28)
                            : std::optional<quint64>(bytes.at<quint32>(0x20).value_or(0));
    const auto shentsize = bytes.at<quint16>(is64 ? 0x3a : 0x2e);
    const auto shnum = bytes.at<quint16>(is64 ? 0x3c : 0x30);
    const auto shstrndx = bytes.at<quint16>(is64 ? 0x3e : 0x32);
    if (!shoff || !shentsize || !shnum || !shstrndx || *shstrndx >= *shnum)
        return std::nullopt;
    const auto sectionHeader = [&](int index) {
        return offsetPlus(*shoff, quint64(index) * *shentsize);
    };
    // Reads one header field at the offset for the file's class, widening 32-bit values so that
    // the code below handles both alike.
    const auto sectionField = [&](int index, int off64, int off32) -> std::optional<quint64> {
        const auto header = sectionHeader(index);
        const auto field = header ? offsetPlus(*header, is64 ? off64 : off32) : std::nullopt;
        if (!field)
            return std::nullopt;
        if (is64)
            return bytes.at<quint64>(*field);
        const auto value = bytes.at<quint32>(*field);
        return value ? std::optional<quint64>(*value) : std::nullopt;
    };
    // File offset of the section that holds the section names; the name offsets read below count
    // from here.
    const auto names = sectionField(*shstrndx, 24, 16);
    if (!names)
        return std::nullopt;
    for (int i = 0; i < *shnum; ++i) {
        const auto header = sectionHeader(i);
        const auto nameOffset = header ? bytes.at<quint32>(*header) : std::nullopt;
        const auto offset = sectionField(i, 24, 16);
        const auto size = sectionField(i, 32, 20);
        if (!nameOffset || !offset || !size)
            return std::nullopt;
        const auto nameAt = offsetPlus(*names, *nameOffset);
        // sizeof counts the terminating NUL, so a section whose name merely begins with this text
        // does not match.
        if (!nameAt || bytes.mid(*nameAt, sizeof kVersionNoteSection) !=
                           QByteArrayView(kVersionNoteSection, sizeof kVersionNoteSection))
            continue;
        // namesz, descsz, type, owner name (padded to 4), then the description.
        const auto ownerAt = offsetPlus(*offset, 12);
        if (!ownerAt)
            return std::nullopt;
        // `ownerAt` lies 12 bytes into the note, so these step back to its first two fields.
        const auto nameSize = bytes.at<quint32>(*ownerAt - 12);
        const auto descSize = bytes.at<quint32>(*ownerAt - 8);
        if (!nameSize || !descSize)
            return std::nullopt;
        const QByteArray owner = bytes.mid(*ownerAt, *nameSize);
        if (!owner.startsWith(kVersionNoteOwner))
            return std::nullopt;
        // The owner name is padded to 4 bytes: a name size of 9 puts the description 12 bytes
        // after the owner's start.
        const auto descAt = offsetPlus(*ownerAt, align4(*nameSize));
        if (!descAt)
            return std::nullopt;
        const QByteArray desc = bytes.mid(*descAt, *descSize);
        FileVersionInfo info;
        // The description is a run of key=value texts separated by NULs. Only the first '='
        // splits, so a value may contain more; the empty piece after a final NUL has none and is
        // skipped.
        for (const QByteArray& pair : desc.split('\0')) {
            const qsizetype equals = pair.indexOf('=');
            if (equals < 0)
                continue;
            const QByteArray key = pair.left(equals);
            const QString value = QString::fromUtf8(pair.mid(equals + 1));
            if (key == "FileDescription")
                info.FileDescription = value;
            else if (key == "FileVersion")
                info.FileVersion = value;
            else if (key == "SettingsFingerprint")
                info.SettingsFingerprint = value;
        }
        return info;
    }
    return std::nullopt;
}

FileVersionInfo versionInfoOf(const Bytes& bytes) {
    const auto version = peResource(bytes, kVersionResource);
    const auto manifest = peResource(bytes, kManifestResource);
    if (!version && !manifest)
        return elfVersionNote(bytes).value_or(FileVersionInfo{});
    FileVersionInfo info;
    if (version) {
        // A reader of its own makes offsets, and with them the 4-byte padding, count from the
        // start of the resource.
        const Bytes resource(*version);
        if (const auto root = parseBlock(resource, 0, resource.size(), 0))
            info = fromVersionResource(*root);
    }
    // Comes after the version step, whose assignment replaces the whole struct and would clear the
    // manifest.
    if (manifest)
        info.Manifest = QString::fromUtf8(*manifest);
    return info;
}

} // namespace

FileVersionInfo readFileVersionInfo(const QString& path) {
    SharedReadFile file;
    if (!file.open(path))
        return {};
    // The reader refers to `file`, which outlives it because the parse finishes within this
    // statement.
    return versionInfoOf(Bytes(
        [&file](qint64 offset, qint64 count) { return file.readAt(offset, count); }, file.size()));
}

FileVersionInfo fileVersionInfoFromBytes(const QByteArray& data) {
    return versionInfoOf(Bytes(data));
}

} // namespace os
