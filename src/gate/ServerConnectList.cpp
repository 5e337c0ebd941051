/*
 * Keeps connection records that are looked up by domain or IP.
 */
#include "gate/ServerConnectList.h"

namespace gate {

TServerConnectInfo* TServerConnectList::AddDomain(const QString& domain) {
    m_list.push_back(std::make_unique<TServerConnectInfo>());
    m_list.back()->Domain = domain;
    // The record is held by unique_ptr, so this pointer survives later additions.
    return m_list.back().get();
}

TServerConnectInfo* TServerConnectList::GetServer(const QString& address) const {
    // The earliest added match wins.
    for (const auto& info : m_list)
        if (info->Domain == address || info->IP == address)
            return info.get();
    return nullptr;
}

} // namespace gate
