#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace update {

// Unpacks zip, RAR and 7z archives with libarchive into one folder. Every
// member goes through the secure disk writer; members whose names are not
// safe here (os::safeRelativeParts), links and special files are refused and
// the rest is unpacked.
// Members replace earlier files only once complete, and their folders are
// recreated.
class ArchiveExtractor {
public:
    struct Summary {
        QStringList unpacked; // the members' paths below the folder, '/' between names
        QStringList refused;  // "name: reason"
    };

    // Whether an Extract failure was for want of disk space (it begins with
    // the player's words for it).
    static bool isDiskFull(const QString& failure);

    // Zip member names without the UTF-8 flag are read in this Windows code page.
    explicit ArchiveExtractor(unsigned nameCodePage);

    // The member about to be unpacked, its index from 0.
    std::function<void(const QString& name, int index)> onMember;
    // Percentage of the current member written so far.
    std::function<void(int percent)> onMemberProgress;
    // Asked between blocks; true ends the unpacking as a failure.
    std::function<bool()> stopRequested;
    // Off for a caller that refuses the whole archive for a refused member:
    // its failure names the members (Summary::refused), so they are told once.
    bool logSkipped = true;

    // Fails when the archive cannot be read, a member cannot be written or a
    // stop was requested; what was unpacked until then stays, the member being
    // written goes and the file it would replace is kept.
    base::Result<Summary> Extract(const QString& archivePath, const QString& destination) const;

private:
    unsigned m_codePage;
};

} // namespace update
