/*
 * Turns a launcher title into a file name, replacing characters one for one.
 */
#include "localsettings/TitleFileName.h"

namespace localsettings {

// ".a/b" becomes "launcher.a_b"; an empty title becomes "launcher".
QString titleFileName(const QString& title) {
    QString name = title;
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Neither nothing nor a hidden file.
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("launcher"));
    return name;
}

} // namespace localsettings
