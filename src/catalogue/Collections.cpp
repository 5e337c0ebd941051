/*
 * Keeps named items in step with the tree nodes and list rows that display them. A collection owns
 * its items and, once bound to a node, creates a child node for each through showItem; changes to
 * an item are then pushed to its node and row. The link between item and node runs both ways:
 * destroying an item removes its node, and a NodeItemLink lets a vanishing node make the item
 * forget it.
 */
#include "catalogue/Collections.h"

namespace catalogue {

CollectionItem::CollectionItem(ItemCollection* collection) : m_collection(collection) {}

// Members outlive this body, so a node that calls NodeItemLink::release from remove() still finds
// the item.
CollectionItem::~CollectionItem() {
    if (m_node)
        m_node->remove();
}

void CollectionItem::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    if (m_node)
        m_node->setText(name);
    if (m_listItem)
        m_listItem->setCaption(name);
}

void CollectionItem::setImageIndex(int index) {
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    // Both indexes get the same value, so selecting the node doesn't change its picture.
    if (m_node) {
        m_node->setImageIndex(index);
        m_node->setSelectedIndex(index);
    }
    if (m_listItem) {
        m_listItem->setImageIndex(index);
        m_listItem->setStateIndex(index);
    }
}

// Binding another node, or null, removes the old one from the tree. The image comes through the
// virtual ImageIndex(), so an override decides it.
void CollectionItem::setNode(ITreeNode* node) {
    if (m_node && m_node != node)
        m_node->remove();
    m_node = node;
    if (m_node) {
        m_node->setImageIndex(ImageIndex());
        m_node->setSelectedIndex(ImageIndex());
    }
}

// Unlike setNode, this leaves the earlier row where it is.
void CollectionItem::setListItem(IListRow* row) {
    m_listItem = row;
    if (!row)
        return;
    row->setCaption(Name());
    row->setImageIndex(ImageIndex());
    row->setStateIndex(ImageIndex());
    row->setData(this);
}

// Writes the fields directly, so an overridden setName of `dest` doesn't run. The image index and
// the bindings stay its own.
void CollectionItem::AssignTo(CollectionItem* dest) const {
    if (!dest)
        return;
    dest->m_name = m_name;
    dest->m_enable = m_enable;
    if (dest->m_node)
        dest->m_node->setText(m_name);
    if (dest->m_listItem)
        dest->m_listItem->setCaption(m_name);
}

void NodeItemLink::set(CollectionItem* item) {
    m_item = item ? item->m_lifetime : std::weak_ptr<CollectionItem*>();
}

// The lock lasts just for this call and doesn't keep the item alive, so the pointer shouldn't be
// stored.
CollectionItem* NodeItemLink::get() const {
    const std::shared_ptr<CollectionItem*> alive = m_item.lock();
    return alive ? *alive : nullptr;
}

// The item lets go just if it is still bound to this node; one that has moved to another node
// keeps it.
void NodeItemLink::release(const ITreeNode* node) const {
    if (CollectionItem* item = get())
        item->releaseNode(node);
}

ItemCollection::ItemCollection(void* owner, ItemFactory itemClass)
    : m_owner(owner), m_factory(std::move(itemClass)) {}

// Owner() is already null while the items' destructors run.
ItemCollection::~ItemCollection() {
    m_owner = nullptr;
    m_items.clear();
}

CollectionItem* ItemCollection::GetItem(int index) const {
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void ItemCollection::showItem(CollectionItem* item) {
    if (m_fillToTreeView && m_node)
        item->setNode(m_node->addChild(item->Name(), item));
}

CollectionItem* ItemCollection::Add() {
    return Insert(Count());
}

CollectionItem* ItemCollection::Insert(int index) {
    // With three items, -1 becomes 0 and 10 becomes 3. The vector holds pointers, so inserting
    // doesn't move existing items in memory.
    index = std::clamp(index, 0, Count());
    auto created = m_factory(this);
    CollectionItem* item = created.get();
    m_items.insert(m_items.begin() + index, std::move(created));
    showItem(item);
    return item;
}

// Frees the items, which removes their nodes; pointers handed out earlier become invalid.
void ItemCollection::Clear() {
    m_items.clear();
}

CollectionItem* ItemCollection::FindByName(const QString& name) const {
    for (const auto& item : m_items)
        if (item->Name() == name)
            return item.get();
    return nullptr;
}

bool ItemCollection::TryGetByName(const QString& name, CollectionItem*& item) const {
    item = FindByName(name);
    return item != nullptr;
}

void ItemCollection::setNode(ITreeNode* node) {
    if (!node) {
        // The children go while their parent node still exists.
        for (const auto& item : m_items)
            item->setNode(nullptr);
        if (m_node)
            m_node->remove();
        m_node = nullptr;
        return;
    }
    m_node = node;
    m_node->setImageIndex(m_imageIndex);
    m_node->setSelectedIndex(m_imageIndex);
    for (const auto& item : m_items)
        showItem(item.get());
}

void ItemCollection::RefreshItems() {
    for (const auto& item : m_items)
        item->Refresh();
}

// Sets the row directly instead of through setListItem, so the given caption and image stand even
// where they differ from the item's own.
void ItemCollection::AddListItem(IListRows* rows, CollectionItem* item, int imageIndex,
                                 const QString& caption) {
    IListRow* row = rows->add();
    item->m_listItem = row;
    row->setCaption(caption);
    row->setData(item);
    row->setImageIndex(imageIndex);
}

void ItemCollection::SetListItems(IListRows* rows) {
    if (!rows)
        return;
    rows->beginUpdate();
    // Ends the update even if adding a row throws.
    struct EndUpdate {
        IListRows* rows;
        ~EndUpdate() { rows->endUpdate(); }
    } guard{rows};
    for (const auto& item : m_items)
        AddListItem(rows, item.get(), item->ImageIndex(), item->Name());
}

} // namespace catalogue
