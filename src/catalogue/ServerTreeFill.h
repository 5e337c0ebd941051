#pragma once

#include "catalogue/CatalogueView.h"
#include "catalogue/ServerConfiguration.h"

namespace catalogue {

// The default server FillTree chose and where it sits, all null when none.
struct TreeDefault {
    ServerEntry* server = nullptr;
    ITreeNode* node = nullptr;
    ITreeNode* group = nullptr;
    // A server was saved, but the list no longer has it.
    bool savedServerGone = false;
};

// Refills the tree with the servers under their group nodes, each node bound
// to its server. The default is the server of `selectedId`, or the first one
// when no server was ever selected (`selectedId` 0) or the saved one is gone.
TreeDefault FillTree(IServerTree& tree, ServerEntries& servers, qint32 selectedId);

} // namespace catalogue
