#include "Commands.h"
#include "ToolSupport.h"
#include "os/VersionInfo.h"

#include <QFileInfo>

void runVersionInfo(const QStringList& words, const ToolContext&) {
    const Arguments args(words, {});
    if (args.positional.size() != 1)
        failUsage(QStringLiteral("version-info takes one file"));
    const QString path = args.positional.constFirst();
    if (!QFileInfo(path).isFile())
        failInput(QStringLiteral("cannot read %1: no such file").arg(path));
    const os::FileVersionInfo info = os::readFileVersionInfo(path);
    printJson({{QStringLiteral("FileDescription"), info.FileDescription},
               {QStringLiteral("FileVersion"), info.FileVersion}});
}
