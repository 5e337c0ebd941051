#include "catalogue/Collections.h"

namespace catalogue {

TuCollectionItem::TuCollectionItem(TuCollection* collection) : m_collection(collection) {}

TuCollectionItem::~TuCollectionItem() {
    if (FNode)
        FNode->remove();
}

void TuCollectionItem::setName(const QString& name) {
    if (name == FName)
        return;
    FName = name;
    if (FNode)
        FNode->setText(name);
    if (FListItem)
        FListItem->setCaption(name);
}

void TuCollectionItem::setImageIndex(int index) {
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    if (FNode) {
        FNode->setImageIndex(index);
        FNode->setSelectedIndex(index);
    }
    if (FListItem) {
        FListItem->setImageIndex(index);
        FListItem->setStateIndex(index);
    }
}

void TuCollectionItem::setNode(ITreeNode* node) {
    if (FNode && FNode != node)
        FNode->remove();
    FNode = node;
    if (FNode) {
        FNode->setImageIndex(ImageIndex());
        FNode->setSelectedIndex(ImageIndex());
    }
}

void TuCollectionItem::setListItem(IListRow* row) {
    FListItem = row;
    if (!row)
        return;
    row->setCaption(Name());
    row->setImageIndex(ImageIndex());
    row->setStateIndex(ImageIndex());
    row->setData(this);
}

void TuCollectionItem::AssignTo(TuCollectionItem* dest) const {
    if (!dest)
        return;
    dest->FName = FName;
    dest->FEnable = FEnable;
    if (dest->FNode)
        dest->FNode->setText(FName);
    if (dest->FListItem)
        dest->FListItem->setCaption(FName);
}

void NodeItemLink::set(TuCollectionItem* item) {
    m_item = item ? item->m_lifetime : std::weak_ptr<TuCollectionItem*>();
}

TuCollectionItem* NodeItemLink::get() const {
    const std::shared_ptr<TuCollectionItem*> alive = m_item.lock();
    return alive ? *alive : nullptr;
}

void NodeItemLink::release(const ITreeNode* node) const {
    if (TuCollectionItem* item = get())
        item->releaseNode(node);
}

TuCollection::TuCollection(void* owner, ItemFactory itemClass)
    : FOwner(owner), m_factory(std::move(itemClass)) {}

TuCollection::~TuCollection() {
    FOwner = nullptr;
    m_items.clear();
}

TuCollectionItem* TuCollection::GetItem(int index) const {
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void TuCollection::showItem(TuCollectionItem* item) {
    if (FFillToTreeView && FNode)
        item->setNode(FNode->addChild(item->Name(), item));
}

TuCollectionItem* TuCollection::Add() {
    return Insert(Count());
}

TuCollectionItem* TuCollection::Insert(int index) {
    index = std::clamp(index, 0, Count());
    auto created = m_factory(this);
    TuCollectionItem* item = created.get();
    m_items.insert(m_items.begin() + index, std::move(created));
    showItem(item);
    return item;
}

void TuCollection::Clear() {
    m_items.clear();
}

TuCollectionItem* TuCollection::FindByName(const QString& name) const {
    for (const auto& item : m_items)
        if (item->Name() == name)
            return item.get();
    return nullptr;
}

bool TuCollection::TryGetByName(const QString& name, TuCollectionItem*& item) const {
    item = FindByName(name);
    return item != nullptr;
}

void TuCollection::setNode(ITreeNode* node) {
    if (!node) {
        for (const auto& item : m_items)
            item->setNode(nullptr);
        if (FNode)
            FNode->remove();
        FNode = nullptr;
        return;
    }
    FNode = node;
    FNode->setImageIndex(FImageIndex);
    FNode->setSelectedIndex(FImageIndex);
    for (const auto& item : m_items)
        showItem(item.get());
}

void TuCollection::RefreshItems() {
    for (const auto& item : m_items)
        item->Refresh();
}

void TuCollection::AddListItem(IListRows* rows, TuCollectionItem* item, int imageIndex,
                               const QString& caption) {
    IListRow* row = rows->add();
    item->FListItem = row;
    row->setCaption(caption);
    row->setData(item);
    row->setImageIndex(imageIndex);
}

void TuCollection::SetListItems(IListRows* rows) {
    if (!rows)
        return;
    rows->beginUpdate();
    struct EndUpdate {
        IListRows* rows;
        ~EndUpdate() { rows->endUpdate(); }
    } guard{rows};
    for (const auto& item : m_items)
        AddListItem(rows, item.get(), item->ImageIndex(), item->Name());
}

} // namespace catalogue
