/*
 * Turns a server's numeric state into the suffix shown after its display name, and copies an
 * entry's connection and display fields onto another item.
 */
#include "catalogue/ServerEntry.h"

namespace catalogue {

QString ServerEntry::StateText() const {
    switch (State) {
    case 1:
        return QStringLiteral("-新服");
    case 2:
        return QStringLiteral("-畅通");
    case 3:
        return QStringLiteral("-爆满");
    case 4:
        return QStringLiteral("-维护");
    default:
        return QString();
    }
}

void ServerEntry::AssignTo(CollectionItem* dest) const {
    CollectionItem::AssignTo(dest);
    auto* server = dynamic_cast<ServerEntry*>(dest);
    // A destination of another item type keeps just what the base class copied.
    if (!server)
        return;
    server->Port = Port;
    server->Host = Host;
    server->ServerName = ServerName;
    server->GroupName = GroupName;
    server->Key = Key;
    server->DisplayName = DisplayName;
    server->m_imageIndex = m_imageIndex;
}

} // namespace catalogue
