/*
 * Checks how version texts are read from executables and how two version texts are ordered. PE
 * images built in memory are written to a temporary folder and read back by path, while a prebuilt
 * ELF stub is read both by path and as bytes. Copies of that stub with altered offsets, together
 * with truncated files, check that damaged input gives empty texts. The last test covers the
 * separate numeric comparison of versions.
 */
#include "os/VersionInfo.h"

#include "launch/GameFolder.h"
#include "support/PeImage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The file is closed when the function returns, so all bytes are on disk before the caller opens
// the path. WriteOnly truncates, which lets a loop reuse one name for images of different sizes.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(VersionInfo, ReadsTheVersionResourceOfWindowsExecutables) {
    QTemporaryDir dir;
    const struct {
        QByteArray image;
        const char* description;
        const char* version;
    } cases[] = {
        {testsupport::peWithVersion(QStringLiteral("游戏登陆器"), QStringLiteral("1.0.0.10")),
         "游戏登陆器", "1.0.0.10"},
        {testsupport::peWithVersion(QStringLiteral("game Module"), QStringLiteral("2.1"), 0x0409,
                                    0x04e4, true),
         "game Module", "2.1"},
    };
    for (const auto& c : cases) {
        const os::FileVersionInfo info =
            os::readFileVersionInfo(write(dir, QStringLiteral("a.exe"), c.image));
        // The expected texts are UTF-8 literals, so fromLatin1 would garble the Chinese
        // description.
        EXPECT_EQ(info.FileDescription, QString::fromUtf8(c.description));
        EXPECT_EQ(info.FileVersion, QString::fromUtf8(c.version));
    }
}

TEST(VersionInfo, ReadsTheVersionNoteOfOurOwnBinaries) {
    const os::FileVersionInfo info = os::readFileVersionInfo(QStringLiteral(GAME_CLIENT_STUB));
    EXPECT_EQ(info.FileDescription, QStringLiteral("game Module"));
    EXPECT_EQ(info.FileVersion, QStringLiteral("1.0.0.0"));
}

// Offsets near 2^64 or 2^63 must not wrap around onto real data in the file.
TEST(VersionInfo, ElfOffsetsPastTheFileAreNotWrappedAround) {
    QFile file(QStringLiteral(GAME_CLIENT_STUB));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stub = file.readAll();
    // The unaltered stub must read correctly first; otherwise the empty results further down would
    // prove nothing about the offsets.
    EXPECT_EQ(os::fileVersionInfoFromBytes(stub).FileDescription, QStringLiteral("game Module"));

    // Fields of the 64-bit ELF header: the section table's offset, the size and number of its
    // entries, and the index of the section that holds the section names.
    const quint64 shoff = qFromLittleEndian<quint64>(stub.constData() + 0x28);
    const quint16 entrySize = qFromLittleEndian<quint16>(stub.constData() + 0x3a);
    const quint16 count = qFromLittleEndian<quint16>(stub.constData() + 0x3c);
    const quint16 namesIndex = qFromLittleEndian<quint16>(stub.constData() + 0x3e);
    // Finds section header i in the given copy. The position comes from the untouched stub, and
    // data() detaches the copy, so writing through the pointer leaves the stub as it was.
    const auto header = [&](QByteArray& elf, int i) { return elf.data() + shoff + i * entrySize; };

    // The name table 2^31 bytes before the file's start, every name 2^31 further on.
    QByteArray shiftedNames = stub;
    // The two shifts cancel out when added in 64 bits. With a table at 0x3000 and a name at 0x11,
    // the table moves to 0xffffffff80003000 and the name to 0x80000011, and their sum wraps to
    // 0x3011, the real name. Checking only the sum would therefore accept the file; the table's
    // own offset has to be checked too.
    for (int i = 0; i < count; ++i) {
        char* name = header(shiftedNames, i);
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(name) + 0x80000000u, name);
    }
    char* namesOffset = header(shiftedNames, namesIndex) + 24;
    qToLittleEndian<quint64>(qFromLittleEndian<quint64>(namesOffset) - 0x80000000u, namesOffset);

    QByteArray farTable = stub;
    // 16 below 2^63: adding even one section header overflows a signed 64-bit offset.
    qToLittleEndian<quint64>(0x7ffffffffffffff0u, farTable.data() + 0x28);
    QByteArray farNames = stub;
    // 16 below 2^64: a name at 0x11 would wrap round to offset 1, inside the file.
    qToLittleEndian<quint64>(0xfffffffffffffff0u, header(farNames, namesIndex) + 24);

    for (const QByteArray& elf : {shiftedNames, farTable, farNames}) {
        const os::FileVersionInfo info = os::fileVersionInfoFromBytes(elf);
        EXPECT_TRUE(info.FileDescription.isEmpty()) << info.FileDescription.toStdString();
        EXPECT_TRUE(info.FileVersion.isEmpty());
    }
}

TEST(VersionInfo, FilesWithoutVersionGiveEmptyTexts) {
    QTemporaryDir dir;
    const QByteArray pe = testsupport::peWithVersion(QStringLiteral("x"), QStringLiteral("1"));
    // An empty file, plain text, a PE image cut at 0x300, one without its last 40 bytes, and an
    // ELF start whose remaining header fields are all 0xff.
    const QByteArray files[] = {QByteArray(), QByteArray("plain text"), pe.left(0x300),
                                pe.left(pe.size() - 40),
                                QByteArray(QByteArray("\x7f"
                                                      "ELF\x02\x01") +
                                           QByteArray(100, '\xff'))};
    for (const QByteArray& bytes : files) {
        const os::FileVersionInfo info =
            os::readFileVersionInfo(write(dir, QStringLiteral("b.exe"), bytes));
        EXPECT_TRUE(info.FileDescription.isEmpty()) << bytes.size();
        EXPECT_TRUE(info.FileVersion.isEmpty()) << bytes.size();
    }
    EXPECT_TRUE(os::readFileVersionInfo(dir.filePath(QStringLiteral("missing.exe")))
                    .FileDescription.isEmpty());
}

// Differing parts give 1 or -1. When the shared parts are equal and the first text has fewer, the
// result is -2, so callers cannot rely on -1 alone for "older". The part "x" ranks below 0 instead
// of counting as 0.
TEST(CompareVersion, ComparesPartsAsNumbers) {
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"1.0.0.10", "1.0.0.9", 1},
        {"1.0.0.9", "1.0.0.10", -1},
        {"1.0.0", "1.0.0.1", -2},
        {"2.0", "2.0", 0},
        {"1.x", "1.0", -1},
        {"1 2", "1.3", -1},
        {"", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            launch::GameFolder::CompareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
            c.result)
            << c.a << " vs " << c.b;
}
