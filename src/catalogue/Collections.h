#pragma once

#include "catalogue/ViewNodes.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace catalogue {

class ItemCollection;

// An item with a name, an enable flag and an image index that keeps a bound
// tree node and list row in step with itself.
class CollectionItem {
public:
    explicit CollectionItem(ItemCollection* collection);
    virtual ~CollectionItem();
    CollectionItem(const CollectionItem&) = delete;
    CollectionItem& operator=(const CollectionItem&) = delete;

    ItemCollection* collection() const { return m_collection; }

    const QString& Name() const { return m_name; }
    virtual void setName(const QString& name);
    virtual int ImageIndex() const { return m_imageIndex; }
    virtual void setImageIndex(int index);
    ITreeNode* Node() const { return m_node; }
    virtual void setNode(ITreeNode* node);
    IListRow* ListItem() const { return m_listItem; }
    virtual void setListItem(IListRow* row);
    bool Enable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }

    virtual void Refresh() {}
    virtual void LoadDefault() {}
    virtual void SetListItems(IListRows*) {}
    virtual bool CanFillView() const { return false; }
    // Copies name and Enable onto `dest` when it is a collection item too.
    virtual void AssignTo(CollectionItem* dest) const;

    // A node that goes with its tree (the tree was cleared) lets go of its item.
    void releaseNode(const ITreeNode* node) {
        if (m_node == node)
            m_node = nullptr;
    }

protected:
    friend class ItemCollection;
    friend class NodeItemLink;
    QString m_name;
    ITreeNode* m_node = nullptr;
    int m_imageIndex = 8;
    IListRow* m_listItem = nullptr;
    bool m_enable = true;

private:
    ItemCollection* m_collection;
    // Tells the nodes that refer to this item whether it still exists.
    std::shared_ptr<CollectionItem*> m_lifetime = std::make_shared<CollectionItem*>(this);
};

// A tree node's or list row's reference to its item: empty once the item is
// freed, so a node outliving its server never reads freed memory.
class NodeItemLink {
public:
    void set(CollectionItem* item);
    CollectionItem* get() const;
    // The node goes: the item, when it is bound to it, forgets it.
    void release(const ITreeNode* node) const;

private:
    std::weak_ptr<CollectionItem*> m_item;
};

// An ordered collection that owns its items and can hang them as child nodes
// under a bound tree node.
class ItemCollection {
public:
    using ItemFactory = std::function<std::unique_ptr<CollectionItem>(ItemCollection*)>;

    ItemCollection(void* owner, ItemFactory itemClass);
    virtual ~ItemCollection();
    ItemCollection(const ItemCollection&) = delete;
    ItemCollection& operator=(const ItemCollection&) = delete;

    void* Owner() const { return m_owner; }
    int Count() const { return static_cast<int>(m_items.size()); }
    CollectionItem* GetItem(int index) const;

    CollectionItem* Add();
    CollectionItem* Insert(int index);
    void Clear();
    // Names compared exactly; the first match wins.
    CollectionItem* FindByName(const QString& name) const;
    bool TryGetByName(const QString& name, CollectionItem*& item) const;

    ITreeNode* Node() const { return m_node; }
    virtual void setNode(ITreeNode* node);
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int index) { m_imageIndex = index; }

    virtual void RefreshItems();
    virtual void AddListItem(IListRows* rows, CollectionItem* item, int imageIndex,
                             const QString& caption);
    virtual void SetListItems(IListRows* rows);

protected:
    bool m_fillToTreeView = true;
    ITreeNode* m_node = nullptr;

private:
    void showItem(CollectionItem* item);

    int m_imageIndex = 7;
    void* m_owner;
    ItemFactory m_factory;
    std::vector<std::unique_ptr<CollectionItem>> m_items;
};

// A collection of one item class with typed access.
template <typename Item> class TypedCollection : public ItemCollection {
public:
    explicit TypedCollection(void* owner)
        : ItemCollection(owner, [](ItemCollection* c) { return std::make_unique<Item>(c); }) {}

    Item* Add() { return static_cast<Item*>(ItemCollection::Add()); }
    Item* Items(int index) { return static_cast<Item*>(GetItem(index)); }
    // Through a const collection the items are read only.
    const Item* Items(int index) const { return static_cast<const Item*>(GetItem(index)); }
};

} // namespace catalogue
