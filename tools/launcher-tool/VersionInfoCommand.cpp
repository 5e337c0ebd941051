/*
 * Reports what version data one program file carries. runVersionInfo accepts a single path, reads
 * the file through os::readFileVersionInfo and prints the result as JSON, while versionInfoCommand
 * hands the tool a static description of the subcommand.
 */
#include "Commands.h"
#include "ToolSupport.h"
#include "os/VersionInfo.h"

#include <QFileInfo>

namespace {

void runVersionInfo(const Arguments& args, const ToolContext&) {
    // constFirst needs a non-empty list, so the count is checked before the path is taken.
    if (args.positional.size() != 1)
        failUsage(QStringLiteral("version-info takes one file"));
    const QString path = args.positional.constFirst();
    if (!QFileInfo(path).isFile())
        failInput(QStringLiteral("cannot read %1: no such file").arg(path));
    const os::FileVersionInfo info = os::readFileVersionInfo(path);
    // An empty manifest goes out as JSON null, not as an empty string.
    printJson(
        {{QStringLiteral("FileDescription"), info.FileDescription},
         {QStringLiteral("FileVersion"), info.FileVersion},
         {QStringLiteral("SettingsFingerprint"), info.SettingsFingerprint},
         {QStringLiteral("Manifest"), info.Manifest.isEmpty() ? QJsonValue() : info.Manifest}});
}

} // namespace

const Subcommand& versionInfoCommand() {
    static const Subcommand command{
        "version-info",
        "show the description and version a program file carries",
        {{nullptr,
          "FILE",
          "Prints the version resource and the application manifest of a Windows program (or "
          "the version note of ours on Linux) as JSON.",
          {},
          runVersionInfo}}};
    return command;
}
