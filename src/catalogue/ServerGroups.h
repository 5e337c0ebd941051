#pragma once

#include "catalogue/ServerInfo.h"

#include <QList>

namespace catalogue {

// The servers in groups: groups in the order their names first occur,
// servers in list order within a group.
QList<QList<TServerItem*>> GroupServers(const TServerList& servers);

} // namespace catalogue
