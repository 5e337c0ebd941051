#pragma once

#include "catalogue/ServerConfiguration.h"

#include <QList>
#include <type_traits>

namespace catalogue {

// The servers in groups: groups in the order their names first occur,
// servers in list order within a group. The servers of a const list come
// back read only.
template <typename ServerList> auto GroupServers(ServerList& servers) {
    using Server = std::remove_pointer_t<decltype(servers.Items(0))>;
    QList<QList<Server*>> groups;
    QList<bool> placed(servers.Count(), false);
    for (int first = 0; first < servers.Count(); ++first) {
        if (placed[first])
            continue;
        QList<Server*> group;
        const QString name = servers.Items(first)->GroupName;
        for (int i = first; i < servers.Count(); ++i) {
            if (!placed[i] && servers.Items(i)->GroupName == name) {
                placed[i] = true;
                group.append(servers.Items(i));
            }
        }
        groups.append(group);
    }
    return groups;
}

} // namespace catalogue
