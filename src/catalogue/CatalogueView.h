#pragma once

#include "catalogue/ViewNodes.h"

#include <QPoint>

namespace catalogue {

// The main window's server tree as the catalogue fills it.
class IServerTree {
public:
    virtual ~IServerTree() = default;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual void clear() = 0;
    virtual ITreeNode* addTopLevel(const QString& text) = 0;
    virtual int imageCount() const = 0; // 0 without an image list
    virtual int nodeCount() const = 0;
    virtual void expandAll() = 0;
    virtual void setTopItem(ITreeNode* node) = 0;
    virtual void select(ITreeNode* node) = 0;
    virtual bool isEnabled() const = 0;
    // The node at a position in the tree's own coordinates, or null.
    virtual ITreeNode* nodeAt(const QPoint& position) const = 0;
};

// The skin's embedded web page.
class IWebPage {
public:
    virtual ~IWebPage() = default;
    virtual QString address() const = 0;
    // No script error dialogs, no new windows, then the configured address.
    virtual void openSilently() = 0;
};

// What the catalogue reaches of the main window; the parts a skin lacks are null.
class ICatalogueView {
public:
    virtual ~ICatalogueView() = default;
    virtual IServerTree* serverTree() = 0;
    virtual IWebPage* webPage() = 0;
    virtual void EnableAccountButtons(bool enable) = 0;
};

} // namespace catalogue
