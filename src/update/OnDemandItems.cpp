/*
 * Keeps the items in a hash under their upper-cased names, so adding and finding ignore case.
 */
#include "update/OnDemandItems.h"

namespace update {

bool OnDemandItems::AddFile(const QString& FileName, const QString& Url,
                            catalogue::DownloadKind DownKind, bool Zip, bool MiniServer,
                            const QString& Path) {
    const QString key = FileName.toUpper();
    // Tested first because insert would replace the item already there.
    if (m_items.contains(key))
        return false;
    m_items.insert(key,
                   OnDemandItem{key, OnDemandState::Normal, Url, Path, Zip, MiniServer, DownKind});
    return true;
}

// The pointer leads into the hash; a later AddFile can make it invalid.
const OnDemandItem* OnDemandItems::FindFile(const QString& FileName) const {
    const auto found = m_items.constFind(FileName.toUpper());
    return found == m_items.cend() ? nullptr : &found.value();
}

} // namespace update
