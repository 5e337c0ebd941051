/*
 * Tests how a configuration appended to a launcher executable is found and read. The fixtures are
 * assembled in memory: a 1024-byte image, the encrypted configuration block, two archives and a
 * trailer, then for a signed file some filler and a certificate table that the PE header points
 * to. The test class writes them to temporary files for AppendedConfig to open. The cases cover
 * the search for the trailer, damaged files, the optional update sections in front of the
 * configuration, the log output, and certificate entries read from memory.
 */
#include "config/AppendedConfig.h"

#include "os/SharedReadFile.h"
#include "runlog/RunLog.h"
#include "support/Checked.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace config;

namespace {

// Shows up as 00000040 in the log lines expected further down.
constexpr qsizetype kCertificateSize = 64;

// The defaults describe an unsigned file that is no PE image and has empty archives. A filler of 0
// still means signed, with the table right behind the trailer.
struct LauncherFixture {
    enum Image { NotPE, PE32, PE32Plus };
    Image image = NotPE;
    qint32 archive32 = 0;
    qint32 archive64 = 0;
    int filler = -1; // bytes between trailer and certificate table; -1: unsigned
};

// A minimal image whose PE header starts at 256, as the launcher's does.
QByteArray imageBytes(LauncherFixture::Image kind) {
    // The fill byte is not zero, so a header field that a reader depends on has to be set
    // explicitly below.
    QByteArray image(1024, '\x90');
    if (kind == LauncherFixture::NotPE)
        return image;
    image.replace(0, 2, "MZ");
    qToLittleEndian<quint32>(256, image.data() + 0x3c);
    image.replace(256, 4, QByteArray("PE\0\0", 4));
    const bool plus = kind == LauncherFixture::PE32Plus;
    // The optional header starts after the 4-byte signature and the 20-byte file header: 256 + 4 +
    // 20 = 280. Its first field tells PE32 from PE32+.
    qToLittleEndian<quint16>(plus ? 0x20b : 0x10b, image.data() + 280);
    // The directories begin 96 bytes into a PE32 optional header and 112 into a PE32+ one, so at
    // 376 or 392; the four bytes before them hold their number.
    const qsizetype directories = 280 + (plus ? 112 : 96);
    qToLittleEndian<quint32>(16, image.data() + directories - 4);
    // Entry 4, at 4 * 8 = 32, is the certificate table. Zero offset and size mean unsigned; left
    // alone, the fill bytes would read as a table.
    qToLittleEndian<quint64>(0, image.data() + directories + 32);
    return image;
}

// Must agree with the layout in imageBytes: 280 + 96 + 32 = 408 for PE32, and 424 for PE32+.
qsizetype securityEntryOffset(LauncherFixture::Image kind) {
    return kind == LauncherFixture::PE32Plus ? 280 + 112 + 32 : 408;
}

OperatorConfiguration sampleRecord() {
    OperatorConfiguration record;
    record.sTitle = QStringLiteral("测试登陆器");
    record.ServerListURL = QStringLiteral("http://127.0.0.1:8080/list");
    record.sAppName = QStringLiteral("游戏");
    record.nGMNum = 3;
    record.nGMChannel = 77;
    return record;
}

// The order of the appended parts is the format itself, and the trailer records the sizes needed
// to walk back from it. The keys must be those the reader is given, or the block cannot be
// decrypted.
QByteArray buildLauncher(const LauncherFixture& f, const KeyRing& keys) {
    QByteArray file = imageBytes(f.image);
    // Taken before anything is appended, as the trailer records the size of the bare image.
    const qint32 imageSize = static_cast<qint32>(file.size());
    file += EncryptConfigBlock(sampleRecord(), keys);
    file += QByteArray(f.archive32, '3');
    file += QByteArray(f.archive64, '6');
    file += Trailer{imageSize, f.archive32, f.archive64, Trailer::kFlag}.toBytes();
    if (f.filler >= 0) {
        file += QByteArray(f.filler, '\0');
        const auto tableOffset = static_cast<quint32>(file.size());
        file += QByteArray(kCertificateSize, 'C');
        // The entry can only be filled in now that the table's place is known. It holds a plain
        // file offset followed by the size.
        qToLittleEndian<quint32>(tableOffset, file.data() + securityEntryOffset(f.image));
        qToLittleEndian<quint32>(kCertificateSize, file.data() + securityEntryOffset(f.image) + 4);
    }
    return file;
}

class AppendedConfigTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) {
        // The counter gives each call its own file, so several images written by one test do not
        // replace each other.
        const QString path = m_dir.filePath(QStringLiteral("launcher%1.exe").arg(++m_count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Both building and reading use this ring, so the tests do not depend on the values of the
    // compiled-in keys.
    const KeyRing m_keys{BuildSettings::compiledIn()};
    QTemporaryDir m_dir;
    int m_count = 0;
};

} // namespace

TEST_F(AppendedConfigTest, FindsTheConfigurationWhereverTheTrailerSits) {
    const struct {
        const char* name;
        LauncherFixture fixture;
        // Bytes from the end of the trailer to the end of the file, zero when unsigned: 87 bytes
        // of filler and the 64-byte table make 151.
        qint32 expectedN;
    } cases[] = {
        {"unsigned", {LauncherFixture::NotPE, 0, 0, -1}, 0},
        {"unsigned PE", {LauncherFixture::PE32, 0, 0, -1}, 0},
        {"archives 1000 and 2000", {LauncherFixture::NotPE, 1000, 2000, -1}, 0},
        {"signed, table right after the trailer", {LauncherFixture::PE32, 0, 0, 0}, 64},
        {"signed, 87 bytes of filler", {LauncherFixture::PE32, 10, 20, 87}, 64 + 87},
        {"signed 64-bit image", {LauncherFixture::PE32Plus, 0, 0, 5}, 64 + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppendedConfig config(write(buildLauncher(c.fixture, m_keys)), m_keys);
        const auto layout = config.ReadLayout();
        ASSERT_TRUE(layout.ok()) << layout.error().toStdString();
        EXPECT_EQ(layout->N, c.expectedN);
        EXPECT_EQ(layout->trailer.Archive32Size, c.fixture.archive32);
        EXPECT_EQ(layout->trailer.Archive64Size, c.fixture.archive64);
        EXPECT_EQ(layout->trailer.FileSize, 1024);
        // With no update sections the configuration starts where the image ends, so both values
        // are 1024.
        EXPECT_EQ(layout->configOffset, 1024);
        // The 64-bit archive comes after the 32-bit one, so an archive32 of 1000 moves it by 1000
        // while archive64 has no influence.
        EXPECT_EQ(layout->archive64Offset, 1024 + kConfigBlockSize + c.fixture.archive32);
        const auto info = config.ReadExeInfo();
        ASSERT_TRUE(info.ok()) << info.error().toStdString();
        EXPECT_EQ(info->sTitle, QStringLiteral("测试登陆器"));
        EXPECT_EQ(info->nGMChannel, 77);
    }
}

TEST_F(AppendedConfigTest, ATrailerTooFarBeforeTheTableIsNotFound) {
    // One byte more than the 87 that the test above still accepts, so the pair pins down the limit
    // of the search.
    AppendedConfig config(write(buildLauncher({LauncherFixture::PE32, 0, 0, 88}, m_keys)), m_keys);
    os::SharedReadFile file;
    ASSERT_TRUE(file.open(config.executablePath()));
    // Zero is a successful answer, the same as for an unsigned file, and leaves the end of the
    // file to be read as the trailer. There each size is four 'C' bytes, 0x43434343 or 1128481603.
    EXPECT_EQ(testsupport::checked(config.LocateTrailer(file)), 0);
    // The last 16 bytes (certificate data) then name sizes outside the file.
    EXPECT_FALSE(config.ReadExeInfo().ok());
}

TEST_F(AppendedConfigTest, AFileWithoutAppendedDataIsRefused) {
    // Without the trailer's flag the bytes before it are no configuration.
    const QString path = write(QByteArray(5000, '\0'));
    const auto info = AppendedConfig(path, m_keys).ReadExeInfo();
    ASSERT_FALSE(info.ok());
    // The message has to name the file, so that a user can tell which one was refused.
    EXPECT_TRUE(info.error().contains(path)) << info.error().toStdString();
}

TEST_F(AppendedConfigTest, UnreadableFilesAreErrorsNotCrashes) {
    QByteArray lyingEntry = imageBytes(LauncherFixture::PE32);
    // The PE header is valid but its certificate table would run from 900 to 5900 in a file of
    // 1024 bytes.
    qToLittleEndian<quint32>(900, lyingEntry.data() + 408);
    qToLittleEndian<quint32>(5000, lyingEntry.data() + 412); // larger than the file
    const QString cases[] = {
        m_dir.filePath(QStringLiteral("missing.exe")),
        write("MZ tiny"),
        write(lyingEntry),
    };
    for (const QString& path : cases) {
        AppendedConfig config(path, m_keys);
        const auto info = config.ReadExeInfo();
        ASSERT_FALSE(info.ok()) << path.toStdString();
        EXPECT_TRUE(info.error().contains(path)) << info.error().toStdString();
    }
}

// What the operator packed to vouch for updates, and a section that is there
// but cannot be read, which must never pass for "no key".
TEST_F(AppendedConfigTest, TheUpdateSectionsReadAsPackedAndADamagedOneIsAFailure) {
    const QByteArray key(UpdateKeySection::kKeySize, 'k');
    const QByteArray keySection = UpdateKeySection::encode(key);
    const auto serialSection = [](qint64 serial) { return UpdateSerialSection::encode(serial); };
    // keyRead and serialRead say whether the call succeeds. A successful read with keyPresent
    // false means that no key was packed, which is a different outcome from a failed read.
    struct Case {
        const char* name;
        QByteArray sections;
        bool keyRead;
        bool keyPresent;
        bool serialRead;
        qint64 serial;
    };
    // The serial section stands before the key section, which touches the configuration block. A
    // serial without a key counts as absent and reads as 0, while a key of another version makes
    // both reads fail.
    const Case cases[] = {
        {"none", {}, true, false, true, 0},
        {"a key", keySection, true, true, true, 0},
        {"a key and a serial", serialSection(7) + keySection, true, true, true, 7},
        {"the largest serial", serialSection(UpdateSerialSection::kLargest) + keySection, true,
         true, true, UpdateSerialSection::kLargest},
        {"a serial without a key", serialSection(7), true, false, true, 0},
        {"a key section of another version", key + "UPDKEY02", false, false, false, 0},
        {"a serial section of another version", QByteArray(8, '\0') + "UPDSER09" + keySection, true,
         true, false, 0},
        {"a negative serial", serialSection(-1) + keySection, true, true, false, 0},
        {"a serial beyond what JSON holds",
         serialSection(UpdateSerialSection::kLargest + 1) + keySection, true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = imageBytes(LauncherFixture::NotPE) + c.sections;
        file += EncryptConfigBlock(sampleRecord(), m_keys);
        // The trailer still names 1024, the bare image, although the sections push the
        // configuration further back. ReadExeInfo has to succeed all the same.
        file += Trailer{1024, 0, 0, Trailer::kFlag}.toBytes();
        AppendedConfig config(write(file), m_keys);
        const auto readKey = config.ReadUpdateKey();
        ASSERT_EQ(readKey.ok(), c.keyRead) << (readKey ? "" : readKey.error().toStdString());
        if (readKey) {
            EXPECT_EQ(readKey->has_value(), c.keyPresent);
            if (c.keyPresent) {
                // The first star opens the result, the second the optional key inside it.
                EXPECT_EQ(**readKey, key);
            }
        }
        const auto serial = config.ReadUpdateSerial();
        ASSERT_EQ(serial.ok(), c.serialRead) << (serial ? "" : serial.error().toStdString());
        if (serial) {
            EXPECT_EQ(*serial, c.serial);
        }
        // The configuration itself reads either way.
        EXPECT_TRUE(config.ReadExeInfo());
    }
}

TEST_F(AppendedConfigTest, LoadExeInfoLogsTheSearchAndTheRecord) {
    const QString logPath = m_dir.filePath(QStringLiteral("run.log"));
    // Attached before LoadExeInfo so that its lines reach the file.
    runlog::RunLog::instance().attachFile(logPath);
    AppendedConfig config(write(buildLauncher({LauncherFixture::PE32, 0, 0, 0}, m_keys)), m_keys);
    ASSERT_TRUE(config.LoadExeInfo().ok());
    // The file is read through a second handle, so pending lines must be written out first.
    runlog::RunLog::instance().flush();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text)); // CR LF on Windows
    const QString text = QString::fromUtf8(log.readAll());
    // Without filler the certificate table starts exactly where the trailer ends, so this one
    // number is expected both as the table's offset and in the search line.
    const qint64 tableOffset = 1024 + kConfigBlockSize + Trailer::kSize;
    // Numbers are logged as eight lower-case hex digits: the image size 1024 is 00000400.
    const QString expectedLines[] = {
        QString(QStringLiteral("LoadExeInfo ") + config.executablePath()),
        QStringLiteral("证书偏移 %1").arg(tableOffset, 8, 16, QLatin1Char('0')),
        QStringLiteral("证书大小 00000040"),
        QStringLiteral("I 12  %1  FileSize:00000400  Flag:05f5e0ff")
            .arg(tableOffset, 8, 16, QLatin1Char('0')),
        QStringLiteral("sAppName 游戏"),
        QStringLiteral("nGMNum 3"),
        QStringLiteral("nGMChannel 77"),
    };
    // The newline is part of the match, so a value must end its line: "nGMNum 3" does not accept
    // "nGMNum 30".
    for (const QString& line : expectedLines)
        EXPECT_TRUE(text.contains(line + QLatin1Char('\n'))) << line.toStdString();
    // The search logs its hit at 12 and must not go on to 13.
    EXPECT_FALSE(text.contains(QStringLiteral("I 13 ")));
}

// The tool's harness reads images from memory; it must read what a file gives.
TEST_F(AppendedConfigTest, TheCertificateEntryReadsTheSameFromBytesAsFromAFile) {
    const QByteArray signedImage = buildLauncher({LauncherFixture::PE32Plus, 0, 0, 3}, m_keys);
    QByteArray farHeader = imageBytes(LauncherFixture::PE32);
    // An offset close to 4 GiB: adding the 24 bytes up to the optional header in 32 bits would
    // wrap round to 8, back inside the file.
    qToLittleEndian<quint32>(0xfffffff0, farHeader.data() + 0x3c);
    // Zero for both numbers means no certificate entry, and a damaged or cut header gives that
    // instead of an error. The entry lies at 424, so a cut at 431 loses its last byte and one at
    // 432 keeps it whole. The latter is still reported, although the table it points to has been
    // cut away.
    const struct {
        const char* name;
        QByteArray image;
        qint32 offset;
        qint32 size;
    } cases[] = {
        {"not PE", imageBytes(LauncherFixture::NotPE), 0, 0},
        {"unsigned PE", imageBytes(LauncherFixture::PE32), 0, 0},
        {"signed 64-bit image", signedImage,
         static_cast<qint32>(signedImage.size() - kCertificateSize), kCertificateSize},
        {"cut inside the directories",
         signedImage.left(securityEntryOffset(LauncherFixture::PE32Plus) + 7), 0, 0},
        {"cut right after the entry",
         signedImage.left(securityEntryOffset(LauncherFixture::PE32Plus) + 8),
         static_cast<qint32>(signedImage.size() - kCertificateSize), kCertificateSize},
        {"PE header past the end", farHeader, 0, 0},
        {"shorter than a DOS header", QByteArray("MZ tiny"), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CertificateEntry fromBytes = ReadCertificateEntry(c.image);
        EXPECT_EQ(fromBytes.offset, c.offset);
        EXPECT_EQ(fromBytes.size, c.size);
        os::SharedReadFile file;
        ASSERT_TRUE(file.open(write(c.image)));
        const auto fromFile = ReadCertificateEntry(file);
        // Even the image of seven bytes must read without an error here; it just has no entry.
        ASSERT_TRUE(fromFile.ok());
        EXPECT_EQ(fromFile->offset, c.offset);
        EXPECT_EQ(fromFile->size, c.size);
    }
}
