/*
 * Finds and reads what is appended to the launcher's executable: from the front an optional serial
 * section, an optional key section, the enciphered configuration block, two archives and a
 * trailer. Everything is located backwards from the end of the file, where a code signature may
 * follow the trailer. LocateTrailer measures the N bytes behind the trailer and remembers them,
 * readLayout turns N and the trailer's sizes into offsets, and the public readers open the file
 * afresh and build on that layout. The encoding functions produce the same formats for the packing
 * side.
 */
#include "config/AppendedConfig.h"

#include "os/SharedReadFile.h"
#include "runlog/RunLog.h"

#include <QtEndian>

namespace config {

namespace {

// Keeps the low 32 bits, so -1 is logged as ffffffff.
QString hex8(qint64 value) {
    return QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0'));
}

// There is no bounds check: the caller must have four bytes from `offset` on.
qint32 int32At(QByteArrayView bytes, qsizetype offset) {
    return qFromLittleEndian<qint32>(bytes.data() + offset);
}

template <typename T> base::Result<T> readError(const os::SharedReadFile& file) {
    return base::Result<T>::failure(
        QStringLiteral("cannot read %1: %2").arg(file.path(), file.errorString()));
}

} // namespace

// Needs at least 16 bytes. The order of the values must follow the offsets that toBytes writes.
Trailer Trailer::fromBytes(QByteArrayView bytes) {
    return {int32At(bytes, 0), int32At(bytes, 4), int32At(bytes, 8), int32At(bytes, 12)};
}

// Fixed offsets and byte order keep the stored form independent of the machine and of how the
// struct is laid out in memory.
QByteArray Trailer::toBytes() const {
    QByteArray bytes(kSize, '\0');
    qToLittleEndian(FileSize, bytes.data());
    qToLittleEndian(Archive32Size, bytes.data() + 4);
    qToLittleEndian(Archive64Size, bytes.data() + 8);
    qToLittleEndian(Flag, bytes.data() + 12);
    return bytes;
}

// The inner key is applied first and the outer key over it; decipherConfigBlock must take them off
// in the opposite order.
QByteArray EncryptConfigBlock(const OperatorConfiguration& record, const KeyRing& keys) {
    const QByteArray inner =
        blowfishEncrypt(record.toBytes(), keys.ConfigInnerKey(), keys.nonceSource());
    return blowfishEncrypt(inner, keys.ConfigOuterKey(), keys.nonceSource());
}

namespace {

// Fewer bytes than the record's text fields take means the block is not a record.
constexpr qsizetype kMinimumPlainSize = 2332;

QByteArray decipherConfigBlock(QByteArrayView block, const KeyRing& keys) {
    return blowfishDecrypt(blowfishDecrypt(block, keys.ConfigOuterKey()), keys.ConfigInnerKey());
}

} // namespace

OperatorConfiguration DecryptConfigBlock(QByteArrayView block, const KeyRing& keys) {
    QByteArray plain = decipherConfigBlock(block, keys);
    // Pads a short plain text with zero bytes and cuts a long one, so fromBytes gets a full
    // record. The minimum length is tested in ReadExeInfo, not here.
    plain.resize(OperatorConfiguration::kSize, '\0');
    return OperatorConfiguration::fromBytes(plain);
}

namespace {

// The same reading for a file and for bytes in memory; `readAt` gives exactly
// the bytes asked for, or nothing.
template <typename ReadAt> CertificateEntry certificateEntry(ReadAt readAt) {
    // Returned for whatever is not a PE image or has no certificate directory, and also when a
    // read gives nothing.
    const CertificateEntry none;
    const std::optional<QByteArray> dosHeader = readAt(0, 64);
    if (!dosHeader || !dosHeader->startsWith("MZ"))
        return none;
    // The field at 0x3c holds the offset of the PE header. Reading it unsigned into 64 bits keeps
    // large values positive.
    const qint64 peOffset = qFromLittleEndian<quint32>(dosHeader->constData() + 0x3c);
    // Signature, file header and the optional header's magic.
    const std::optional<QByteArray> peHeader = readAt(peOffset, 4 + 20 + 2);
    if (!peHeader || !peHeader->startsWith(QByteArrayView("PE\0\0", 4)))
        return none;
    const quint16 magic = qFromLittleEndian<quint16>(peHeader->constData() + 24);
    // The optional header starts after the 4-byte signature and the 20-byte file header; its first
    // two bytes are the magic read above.
    const qint64 optionalHeader = peOffset + 24;
    qint64 directories = 0;
    // 0x10b marks a 32-bit image and 0x20b a 64-bit one, whose wider fields push the directory
    // table from byte 96 to byte 112.
    if (magic == 0x10b)
        directories = optionalHeader + 96;
    else if (magic == 0x20b)
        directories = optionalHeader + 112;
    else
        return none;
    // The number of directories is stored in the four bytes just before the table. The certificate
    // entry has index 4, so at least five are needed.
    const std::optional<QByteArray> countBytes = readAt(directories - 4, 4);
    if (!countBytes)
        return none;
    constexpr quint32 kSecurityDirectory = 4;
    if (qFromLittleEndian<quint32>(countBytes->constData()) <= kSecurityDirectory)
        return none;
    // Entries take 8 bytes. In a 32-bit image with its PE header at 128, the optional header is at
    // 152, the table at 248 and this entry at 280.
    const std::optional<QByteArray> entry = readAt(directories + kSecurityDirectory * 8, 8);
    if (!entry)
        return none;
    // Unlike the other directories, this one holds an offset in the file rather than an address in
    // memory, so it can be used for reading directly.
    return CertificateEntry{int32At(*entry, 0), int32At(*entry, 4)};
}

} // namespace

base::Result<CertificateEntry> ReadCertificateEntry(os::SharedReadFile& file) {
    return certificateEntry(
        [&file](qint64 position, qint64 count) { return file.readAt(position, count); });
}

CertificateEntry ReadCertificateEntry(QByteArrayView image) {
    return certificateEntry([image](qint64 position, qint64 count) -> std::optional<QByteArray> {
        // Comparing `count` with the bytes left avoids adding it to `position`, which could
        // overflow; the test before it ensures that the difference is not negative.
        if (position < 0 || count < 0 || position > image.size() || count > image.size() - position)
            return std::nullopt;
        return image.sliced(position, count).toByteArray();
    });
}

AppendedConfig::AppendedConfig(QString executablePath, const KeyRing& keys)
    : m_path(std::move(executablePath)), m_keys(keys) {}

base::Result<qint32> AppendedConfig::LocateTrailer(os::SharedReadFile& file) {
    // A found N serves later calls even though they open the file again, so one object fits one
    // unchanged file. A failure is not remembered, and the next call searches again.
    if (m_n)
        return *m_n;
    const auto certificate = ReadCertificateEntry(file);
    if (!certificate)
        return base::Result<qint32>::failure(certificate.error());
    runlog::WriteLog(QStringLiteral("证书偏移 ") + hex8(certificate->offset));
    runlog::WriteLog(QStringLiteral("证书大小 ") + hex8(certificate->size));
    // Without a signature the trailer is expected to be the last thing in the file, so nothing
    // follows it.
    if (certificate->offset <= 0 || certificate->size <= 0) {
        m_n = 0;
        return 0;
    }

    const qint64 fileSize = file.size();
    const qint64 imageEnd = fileSize - certificate->size;
    runlog::WriteLog(QStringLiteral("原始程序大小 ") + hex8(imageEnd));
    qint32 n = 0;
    // Signing may put padding between the trailer and the certificate, so the search steps back a
    // byte at a time. It starts with a candidate ending 12 bytes past imageEnd; a trailer ending
    // exactly there is met at i = 12, and the last candidate ends 87 bytes before it. A candidate
    // that cannot be read ends the search with an error.
    for (int i = 0; i < 100; ++i) {
        const qint64 position = imageEnd - 4 - i;
        const auto candidate = file.readAt(position, Trailer::kSize);
        if (!candidate)
            return readError<qint32>(file);
        const Trailer trailer = Trailer::fromBytes(*candidate);
        const qint64 after = position + Trailer::kSize;
        runlog::WriteLog(QStringLiteral("I %1  %2  FileSize:%3  Flag:%4")
                             .arg(i)
                             .arg(hex8(after), hex8(trailer.FileSize), hex8(trailer.Flag)));
        if (trailer.Flag == Trailer::kFlag) {
            // N counts from the trailer's end to the certificate's end. With a certificate of 1000
            // bytes at 9000 and 3 bytes of padding, the trailer ends at 8997 and is found at i =
            // 15, so N is 10000 - 8997 = 1003.
            n = static_cast<qint32>(qint64(certificate->offset) + certificate->size - after);
            break;
        }
    }
    // N is also 0 when no flag was found; readLayout then tests the flag at the very end of the
    // file.
    m_n = n;
    return n;
}

base::Result<AppendedLayout> AppendedConfig::readLayout(os::SharedReadFile& file) {
    const auto n = LocateTrailer(file);
    if (!n)
        return base::Result<AppendedLayout>::failure(n.error());
    const qint64 fileSize = file.size();
    const auto trailerBytes = file.readAt(fileSize - *n - Trailer::kSize, Trailer::kSize);
    if (!trailerBytes)
        return readError<AppendedLayout>(file);

    AppendedLayout layout;
    layout.N = *n;
    layout.trailer = Trailer::fromBytes(*trailerBytes);
    // This test is needed although LocateTrailer looks for the flag, because an N of 0 comes back
    // without any flag having been seen.
    if (layout.trailer.Flag != Trailer::kFlag)
        return base::Result<AppendedLayout>::failure(
            QStringLiteral("%1 carries no launcher configuration").arg(m_path));
    // Added in 64 bits, as two large 32-bit sizes could overflow.
    const qint64 archives = qint64(layout.trailer.Archive32Size) + layout.trailer.Archive64Size;
    // In a file of 100000 bytes with N = 0 and archives of 30000 and 40000, the first archive
    // starts at 29984, the second at 59984 and the trailer at 99984; the configuration block ends
    // where the first archive starts.
    layout.configOffset = fileSize - *n - archives - Trailer::kSize - kConfigBlockSize;
    layout.archive32Offset = layout.configOffset + kConfigBlockSize;
    layout.archive64Offset = layout.archive32Offset + layout.trailer.Archive32Size;
    // The archive sizes are tested one by one, since a negative one could cancel out the other in
    // the sum and leave a plausible configOffset.
    if (layout.configOffset < 0 || layout.trailer.Archive32Size < 0 ||
        layout.trailer.Archive64Size < 0)
        return base::Result<AppendedLayout>::failure(
            QStringLiteral(
                "%1 carries no launcher configuration (its sizes point outside the file)")
                .arg(m_path));
    return layout;
}

base::Result<AppendedLayout> AppendedConfig::ReadLayout() {
    os::SharedReadFile file;
    if (!file.open(m_path))
        return readError<AppendedLayout>(file);
    return readLayout(file);
}

base::Result<OperatorConfiguration> AppendedConfig::ReadExeInfo() {
    os::SharedReadFile file;
    if (!file.open(m_path))
        return readError<OperatorConfiguration>(file);
    const auto layout = readLayout(file);
    if (!layout)
        return base::Result<OperatorConfiguration>::failure(layout.error());
    const auto block = file.readAt(layout->configOffset, kConfigBlockSize);
    if (!block)
        return readError<OperatorConfiguration>(file);
    QByteArray plain = decipherConfigBlock(*block, m_keys);
    // The length must be tested before resize(), which would pad a damaged block to full size and
    // hide the damage.
    if (plain.size() < kMinimumPlainSize)
        return base::Result<OperatorConfiguration>::failure(
            QStringLiteral("%1: the launcher configuration is damaged").arg(m_path));
    plain.resize(OperatorConfiguration::kSize, '\0');
    return OperatorConfiguration::fromBytes(plain);
}

// The tag goes last because readSection works backwards from the section's end. The key must fill
// exactly the rest of kSize, or the section's start will be misplaced.
QByteArray UpdateKeySection::encode(QByteArrayView publicKey) {
    return publicKey.toByteArray() + QByteArray(kTag, kTagSize);
}

QByteArray UpdateSerialSection::encode(qint64 serial) {
    QByteArray bytes(kSerialSize, '\0');
    qToLittleEndian(serial, bytes.data());
    return bytes + QByteArray(kTag, kTagSize);
}

// `end` is the offset just past the section. The result is the content without its tag, nothing
// when there is no such section, or a failure when there is one that cannot be read.
base::Result<std::optional<QByteArray>> AppendedConfig::readSection(os::SharedReadFile& file,
                                                                    qint64 end, qsizetype size,
                                                                    QByteArrayView tag) {
    using R = base::Result<std::optional<QByteArray>>;
    // Too little room before `end` means that the section is absent, not that the file is damaged.
    if (end < size)
        return R(std::nullopt);
    const auto section = file.readAt(end - size, size);
    if (!section)
        return readError<std::optional<QByteArray>>(file);
    const QByteArrayView found = QByteArrayView(*section).last(tag.size());
    if (found == tag)
        return R(section->first(size - tag.size()));
    // The kind without its two version digits: a section of this kind that
    // this launcher cannot read is damaged, not absent.
    if (found.startsWith(tag.chopped(2)))
        return R::failure(QStringLiteral("%1: the section %2 cannot be read")
                              .arg(m_path, QString::fromLatin1(found)));
    // Other bytes here belong to whatever precedes the appended data.
    return R(std::nullopt);
}

base::Result<std::optional<QByteArray>> AppendedConfig::ReadUpdateKey() {
    using R = base::Result<std::optional<QByteArray>>;
    os::SharedReadFile file;
    if (!file.open(m_path))
        return readError<std::optional<QByteArray>>(file);
    const auto layout = readLayout(file);
    if (!layout)
        return R::failure(layout.error());
    // The key section ends where the configuration block begins.
    return readSection(file, layout->configOffset, UpdateKeySection::kSize,
                       QByteArrayView(UpdateKeySection::kTag, UpdateKeySection::kTagSize));
}

base::Result<qint64> AppendedConfig::ReadUpdateSerial() {
    using R = base::Result<qint64>;
    os::SharedReadFile file;
    if (!file.open(m_path))
        return readError<qint64>(file);
    const auto layout = readLayout(file);
    if (!layout)
        return R::failure(layout.error());
    const QByteArrayView keyTag(UpdateKeySection::kTag, UpdateKeySection::kTagSize);
    const auto key = readSection(file, layout->configOffset, UpdateKeySection::kSize, keyTag);
    if (!key)
        return R::failure(key.error());
    // The serial section sits in front of the key section, so without a key it is not looked for
    // and the floor is 0.
    if (!*key)
        return 0;
    // The end moves back by the whole key section. A key without a serial beside it is allowed and
    // also gives 0.
    const auto serial = readSection(
        file, layout->configOffset - UpdateKeySection::kSize, UpdateSerialSection::kSize,
        QByteArrayView(UpdateSerialSection::kTag, UpdateSerialSection::kTagSize));
    if (!serial)
        return R::failure(serial.error());
    if (!*serial)
        return 0;
    // Read as signed, so a value with its top bit set comes out negative and is refused along with
    // those above kLargest.
    const qint64 value = qFromLittleEndian<qint64>((*serial)->constData());
    if (value < 0 || value > UpdateSerialSection::kLargest)
        return R::failure(QStringLiteral("%1: the packed update serial %2 is out of range")
                              .arg(m_path)
                              .arg(value));
    return value;
}

// Does the same as ReadExeInfo and also logs some of the fields; a failure is handed on for the
// caller to report.
base::Result<OperatorConfiguration> AppendedConfig::LoadExeInfo() {
    runlog::WriteLog(QStringLiteral("LoadExeInfo ") + m_path);
    auto info = ReadExeInfo();
    if (!info)
        return info;
    runlog::WriteLog(QStringLiteral("sAppName ") + info->sAppName);
    runlog::WriteLog(QStringLiteral("sHomePage ") + info->sHomePage);
    runlog::WriteLog(QStringLiteral("sConfigAddress ") + info->sConfigAddress);
    runlog::WriteLog(QStringLiteral("sGameAddress ") + info->sGameAddress);
    runlog::WriteLog(QStringLiteral("nGMNum %1").arg(info->nGMNum));
    runlog::WriteLog(QStringLiteral("nGMChannel %1").arg(info->nGMChannel));
    return info;
}

} // namespace config
