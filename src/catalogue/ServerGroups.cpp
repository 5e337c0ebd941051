/*
 * Splits a flat server list into groups of equal GroupName, compared exactly.
 */
#include "catalogue/ServerGroups.h"

namespace catalogue {

QList<QList<TServerItem*>> GroupServers(const TServerList& servers) {
    QList<QList<TServerItem*>> groups;
    // Marks servers already grouped, so a repeated name opens no second group: names A, B, A give
    // one group of two and one of one.
    QList<bool> placed(servers.Count(), false);
    for (int first = 0; first < servers.Count(); ++first) {
        if (placed[first])
            continue;
        QList<TServerItem*> group;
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
