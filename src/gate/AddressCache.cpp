/*
 * Keeps host records in a list searched from the front; each has its own allocation, so returned
 * pointers survive the list's growth.
 */
#include "gate/AddressCache.h"

namespace gate {

// Does not look for duplicates; call GetServer first.
CachedAddress* AddressCache::AddDomain(const QString& domain) {
    m_list.push_back(std::make_unique<CachedAddress>());
    m_list.back()->Domain = domain;
    return m_list.back().get();
}

CachedAddress* AddressCache::GetServer(const QString& address) const {
    for (const auto& info : m_list)
        if (info->Domain == address || info->IP == address)
            return info.get();
    return nullptr;
}

} // namespace gate
