/*
 * Rebuilds the server tree, one top-level node per GroupName, and returns the server to select by
 * default. While adding nodes, the loop remembers the first server and the one whose id equals
 * selectedId; the match wins over the first. The nodes are given pointers to the entries in
 * servers, not copies.
 */
#include "catalogue/ServerTreeFill.h"

#include "catalogue/JsonMembers.h"
#include "catalogue/ServerGroups.h"

namespace catalogue {

TreeDefault FillTree(IServerTree& tree, ServerEntries& servers, qint32 selectedId) {
    TreeDefault chosen;
    TreeDefault first;
    tree.beginUpdate();
    tree.clear();
    const int images = tree.imageCount();
    for (const QList<ServerEntry*>& group : GroupServers(servers)) {
        // GroupServers creates a group only around an unplaced server, so constFirst has an
        // element.
        ITreeNode* groupNode = tree.addTopLevel(group.constFirst()->GroupName);
        if (images > 0) {
            groupNode->setImageIndex(0);
            groupNode->setSelectedIndex(0);
        }
        for (ServerEntry* server : group) {
            ITreeNode* node =
                groupNode->addChild(server->DisplayName + server->StateText(), server);
            // Bound, so that freeing the server (a new document clears the model)
            // removes its node.
            server->setNode(node);
            // An index outside the tree's images becomes -1: with 4 images, 3 is kept and 4 is
            // not.
            const bool hasImage =
                images > 0 && server->ImageIndex() >= 0 && server->ImageIndex() < images;
            node->setImageIndex(hasImage ? server->ImageIndex() : -1);
            node->setSelectedIndex(hasImage ? server->ImageIndex() : -1);
            if (!first.server)
                first = {server, node, groupNode};
            // A selectedId of 0 means no saved choice; among duplicate ids the last one in tree
            // order wins.
            if (selectedId != 0 && decimalInteger(server->Srvid) == selectedId)
                chosen = {server, node, groupNode};
        }
    }
    tree.expandAll();
    tree.endUpdate();
    if (chosen.server)
        return chosen;
    // Servers merged away leave the player where a first run would.
    first.savedServerGone = selectedId != 0 && first.server != nullptr;
    return first;
}

} // namespace catalogue
