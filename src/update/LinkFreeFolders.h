#pragma once

#include <QSet>
#include <QString>

namespace update {

// Finds links (and Windows junctions) among the folders of paths inside one
// folder, looking at each folder once: an unpack asks for every member, and
// most members share their folders. A folder that does not exist yet counts
// as plain, since the unpack then makes it. The answers hold while nothing
// but the unpack changes the folder.
class LinkFreeFolders {
public:
    explicit LinkFreeFolders(const QString& root);

    // The first folder of `relative` ('/'-separated) that is a link, counting
    // `relative` itself when `itself`; empty when there is none.
    QString firstLink(const QString& relative, bool itself);

private:
    QString m_root; // with a trailing '/'
    QSet<QString> m_plain;
};

} // namespace update
