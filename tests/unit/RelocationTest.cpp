/*
 * Checks the choice of a folder on another drive for a launcher that sits on the system drive. The
 * function gets the launcher's path, the system drive and a callback that tells whether a root is
 * a fixed drive, so the test needs no real drives. No value means that the launcher stays where it
 * is.
 */
#include "app/Relocation.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct RelocationCase {
    const char* name;
    const char* launcher;
    const char* systemDrive;
    QSet<QString> fixedDrives;
    std::optional<QString> folder;
};

TEST(Relocation, MovesOnlyFromTheSystemDriveToTheFirstOtherFixedDrive) {
    // "First" goes by drive letter, not by listing: with C, E and D fixed and C the system drive,
    // the answer is D. The system drive is skipped even though it is fixed itself.
    const std::vector<RelocationCase> cases{
        {"on another drive", "D:\\Games\\launcher.exe", "c:", {QStringLiteral("C:/")}, {}},
        {"only drive", "C:\\Games\\launcher.exe", "c:", {QStringLiteral("C:/")}, {}},
        {"first fixed after it",
         "C:\\Games\\launcher.exe",
         "c:",
         {QStringLiteral("C:/"), QStringLiteral("E:/"), QStringLiteral("D:/")},
         QStringLiteral("D:/Vokm2/")},
        {"letter case of the drive",
         "c:\\Games\\launcher.exe",
         "C:",
         {QStringLiteral("F:/")},
         QStringLiteral("F:/Vokm2/")},
        {"system on D: may move to C:",
         "D:\\launcher.exe",
         "d:",
         {QStringLiteral("C:/"), QStringLiteral("D:/")},
         QStringLiteral("C:/Vokm2/")},
        {"no system drive (POSIX)", "/home/p/launcher", "", {QStringLiteral("C:/")}, {}},
    };
    for (const RelocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = app::relocationFolder(
            QString::fromUtf8(c.launcher), QString::fromUtf8(c.systemDrive),
            [&c](const QString& root) { return c.fixedDrives.contains(root); });
        EXPECT_EQ(folder, c.folder);
    }
}

} // namespace
