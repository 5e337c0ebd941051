#include "gate/ServerConnectList.h"

namespace gate {

TServerConnectInfo* TServerConnectList::AddDomain(const QString& domain) {
    FList.push_back(std::make_unique<TServerConnectInfo>());
    FList.back()->Domain = domain;
    return FList.back().get();
}

TServerConnectInfo* TServerConnectList::GetServer(const QString& address) const {
    for (const auto& info : FList)
        if (info->Domain == address || info->IP == address)
            return info.get();
    return nullptr;
}

} // namespace gate
