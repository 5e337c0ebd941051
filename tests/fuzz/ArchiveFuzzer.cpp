#include "FuzzInput.h"
#include "update/ArchiveExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Downloaded archives (zip, RAR, 7z): any bytes unpack or fail, and nothing
// lands outside the destination folder, nor as a link.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir root;
    const QString archive = root.filePath(QStringLiteral("package.bin"));
    const QString destination = root.filePath(QStringLiteral("home"));
    {
        QFile file(archive);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(fuzzBytes(data, size).toByteArray()) == qint64(size));
    }
    FUZZ_CHECK(QDir().mkpath(destination));

    // Refused or not, nothing may land outside the destination.
    const auto extracted = update::ArchiveExtractor(936).Extract(archive, destination);
    Q_UNUSED(extracted.ok());

    const QStringList left =
        QDir(root.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    FUZZ_CHECK(left == QStringList({QStringLiteral("home"), QStringLiteral("package.bin")}));
    QDirIterator it(destination,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        FUZZ_CHECK(!it.nextFileInfo().isSymLink());
    FUZZ_CHECK(QDir(destination).removeRecursively());
    return 0;
}
