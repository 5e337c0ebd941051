#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace gate {

// One resolved gate host.
class CachedAddress {
public:
    QString Domain;
    QString IP;
    qint32 Port = 0;
    bool Connect = false;
    qint32 LastConnect = 0;
};

// The gate address cache: a host is resolved at most once per run.
class AddressCache {
public:
    CachedAddress* AddDomain(const QString& domain);
    // The first record whose Domain or IP equals the text exactly.
    CachedAddress* GetServer(const QString& address) const;
    int Count() const { return static_cast<int>(m_list.size()); }

private:
    std::vector<std::unique_ptr<CachedAddress>> m_list;
};

} // namespace gate
