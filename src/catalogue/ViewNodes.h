#pragma once

#include <QString>

namespace catalogue {

class CollectionItem;

// A node of a tree view as the catalogue model drives it. Nodes belong to
// their tree; remove() deletes the node and its children from it.
class ITreeNode {
public:
    virtual ~ITreeNode() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual void setImageIndex(int index) = 0;
    virtual void setSelectedIndex(int index) = 0;
    virtual const CollectionItem* data() const = 0;
    virtual void setData(CollectionItem* item) = 0;
    virtual ITreeNode* addChild(const QString& text, CollectionItem* data) = 0;
    virtual void remove() = 0;
};

// One row of a list view.
class IListRow {
public:
    virtual ~IListRow() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setImageIndex(int index) = 0;
    virtual void setStateIndex(int index) = 0;
    virtual void setData(CollectionItem* item) = 0;
};

// The rows of a list view.
class IListRows {
public:
    virtual ~IListRows() = default;
    virtual IListRow* add() = 0;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
};

} // namespace catalogue
