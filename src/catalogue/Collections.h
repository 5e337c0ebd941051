#pragma once

#include "catalogue/ViewNodes.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace catalogue {

class TuCollection;

// An item with a name, an enable flag and an image index that keeps a bound
// tree node and list row in step with itself.
class TuCollectionItem {
public:
    explicit TuCollectionItem(TuCollection* collection);
    virtual ~TuCollectionItem();
    TuCollectionItem(const TuCollectionItem&) = delete;
    TuCollectionItem& operator=(const TuCollectionItem&) = delete;

    TuCollection* collection() const { return m_collection; }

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
    virtual void AssignTo(TuCollectionItem* dest) const;

    // A node that goes with its tree (the tree was cleared) lets go of its item.
    void releaseNode(const ITreeNode* node) {
        if (m_node == node)
            m_node = nullptr;
    }

protected:
    friend class TuCollection;
    friend class NodeItemLink;
    QString m_name;
    ITreeNode* m_node = nullptr;
    int m_imageIndex = 8;
    IListRow* m_listItem = nullptr;
    bool m_enable = true;

private:
    TuCollection* m_collection;
    // Tells the nodes that refer to this item whether it still exists.
    std::shared_ptr<TuCollectionItem*> m_lifetime = std::make_shared<TuCollectionItem*>(this);
};

// A tree node's or list row's reference to its item: empty once the item is
// freed, so a node outliving its server never reads freed memory.
class NodeItemLink {
public:
    void set(TuCollectionItem* item);
    TuCollectionItem* get() const;
    // The node goes: the item, when it is bound to it, forgets it.
    void release(const ITreeNode* node) const;

private:
    std::weak_ptr<TuCollectionItem*> m_item;
};

// An ordered collection that owns its items and can hang them as child nodes
// under a bound tree node.
class TuCollection {
public:
    using ItemFactory = std::function<std::unique_ptr<TuCollectionItem>(TuCollection*)>;

    TuCollection(void* owner, ItemFactory itemClass);
    virtual ~TuCollection();
    TuCollection(const TuCollection&) = delete;
    TuCollection& operator=(const TuCollection&) = delete;

    void* Owner() const { return m_owner; }
    int Count() const { return static_cast<int>(m_items.size()); }
    TuCollectionItem* GetItem(int index) const;

    TuCollectionItem* Add();
    TuCollectionItem* Insert(int index);
    void Clear();
    // Names compared exactly; the first match wins.
    TuCollectionItem* FindByName(const QString& name) const;
    bool TryGetByName(const QString& name, TuCollectionItem*& item) const;

    ITreeNode* Node() const { return m_node; }
    virtual void setNode(ITreeNode* node);
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int index) { m_imageIndex = index; }

    virtual void RefreshItems();
    virtual void AddListItem(IListRows* rows, TuCollectionItem* item, int imageIndex,
                             const QString& caption);
    virtual void SetListItems(IListRows* rows);

protected:
    bool m_fillToTreeView = true;
    ITreeNode* m_node = nullptr;

private:
    void showItem(TuCollectionItem* item);

    int m_imageIndex = 7;
    void* m_owner;
    ItemFactory m_factory;
    std::vector<std::unique_ptr<TuCollectionItem>> m_items;
};

// A collection of one item class with typed access.
template <typename Item> class TypedCollection : public TuCollection {
public:
    explicit TypedCollection(void* owner)
        : TuCollection(owner, [](TuCollection* c) { return std::make_unique<Item>(c); }) {}

    Item* Add() { return static_cast<Item*>(TuCollection::Add()); }
    Item* Items(int index) { return static_cast<Item*>(GetItem(index)); }
    // Through a const collection the items are read only.
    const Item* Items(int index) const { return static_cast<const Item*>(GetItem(index)); }
};

} // namespace catalogue
