/*
 * Splits a relative path into names below a folder and refuses the whole path at the first name
 * that breaks the rule; "a\.\b//c" gives a, b, c.
 */
#include "os/SafeName.h"

namespace os {

base::Result<QStringList> safeRelativeParts(const QString& path) {
    using R = base::Result<QStringList>;
    // Unified before the test, so "\x" is refused as well; the split would otherwise drop its
    // empty first name.
    QString unified = path;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (unified.startsWith(QLatin1Char('/')))
        return R::failure(QStringLiteral("absolute path"));
    QStringList parts;
    for (const QString& part : unified.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return R::failure(QStringLiteral("leaves the folder"));
        if (part.contains(QLatin1Char(':')))
            return R::failure(QStringLiteral("':' in a name"));
        if (const QString reason = reservedNameReason(part); !reason.isEmpty())
            return R::failure(reason);
        parts.append(part);
    }
    return parts;
}

} // namespace os
