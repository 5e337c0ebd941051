// Unpacks one archive with the launcher's extractor, for timing against bsdtar.
#include "update/ArchiveExtractor.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The count includes the program name. Exit code 2 marks wrong usage and 1 a failed
    // extraction, so a timing script can tell a failed run from a quick one.
    if (argc != 3) {
        std::fprintf(stderr, "usage: unpack-bench ARCHIVE DESTINATION\n");
        return 2;
    }
    const auto result = update::ArchiveExtractor(936).Extract(QString::fromLocal8Bit(argv[1]),
                                                              QString::fromLocal8Bit(argv[2]));
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error()));
        return 1;
    }
    return 0;
}
