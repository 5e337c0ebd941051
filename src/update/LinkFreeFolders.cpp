/*
 * Tests a path's folders from the outermost inwards and remembers those that are no links, so
 * later paths through them need no file system call.
 */
#include "update/LinkFreeFolders.h"

#include <QFileInfo>

namespace update {

LinkFreeFolders::LinkFreeFolders(const QString& root) : m_root(root + QLatin1Char('/')) {}

QString LinkFreeFolders::firstLink(const QString& relative, bool itself) {
    const qsizetype end = itself ? relative.size() : relative.lastIndexOf(QLatin1Char('/'));
    // The folders above a plain one were plain when it was found.
    if (end <= 0 || m_plain.contains(relative.left(end)))
        return {};
    for (qsizetype at = relative.indexOf(QLatin1Char('/'));;
         at = relative.indexOf(QLatin1Char('/'), at + 1)) {
        // For "a/b/c.txt" without the path itself, end is 3: "a" is tested, then "a/b", where stop
        // meets end.
        const qsizetype stop = at < 0 ? end : at;
        const QString folder = relative.left(stop);
        if (!m_plain.contains(folder)) {
            const QFileInfo info(m_root + folder);
            if (info.isSymbolicLink() || info.isJunction())
                return folder;
            m_plain.insert(folder);
        }
        if (stop == end)
            return {};
    }
}

} // namespace update
