#pragma once

#include "base/Result.h"

#include <QString>

namespace config {
class AppendedConfig;
}
namespace runlog {
class IPromptSink;
}

namespace sys {

// The first-aid tool's files in the launcher's folder, for 64-bit or 32-bit Windows.
struct FirstAidNames {
    QString versionDocument; // "mod_360version_64.txt"
    QString package;         // "360compkill_64.zip"
    QString unpackFolder;    // "360compkill_64"

    static FirstAidNames For(bool bo64);
};

inline const QString kFirstAidProgram = QStringLiteral("SuperKillller.exe");

// The 360 first-aid tool the launcher carries in its appended data.
class FirstAid {
public:
    // `prompts` is called from the downloader's worker thread.
    FirstAid(config::AppendedConfig& launcher, runlog::IPromptSink& prompts);

    // The launcher's folder, ending in a separator.
    QString launcherFolder() const;

    // Writes the carried package for the given kind beside the launcher:
    // true when written, false when the launcher carries none; fails when
    // the launcher cannot be read or the file cannot be written.
    base::Result<bool> Put360File(bool bo64);
    // Starts every first-aid program found, depth first, in the unpack
    // folder: true when one started.
    bool FindAndStart360(bool bo64);

private:
    bool startIn(const QString& folder);

    config::AppendedConfig& m_launcher;
    runlog::IPromptSink& m_prompts;
};

} // namespace sys
