/*
 * Implements the tree and node interfaces without a display. State set through them, such as image
 * indexes and the selection, is recorded in public fields that a caller can read back, while the
 * nodes themselves are held in vectors of unique_ptr. Each node points back to its parent and its
 * tree, and the tree keeps plain pointers to the top and selected nodes, so removal goes through
 * the tree's `forget` before a node is destroyed.
 */
#pragma once

#include "catalogue/CatalogueView.h"
#include "catalogue/Collections.h"

#include <QList>
#include <memory>
#include <vector>

namespace catalogue {

// A server tree held in memory, for the operator's tool and for tests.
class MemoryTreeNode : public ITreeNode {
public:
    MemoryTreeNode(MemoryTreeNode* parent, class MemoryServerTree* tree, QString text,
                   CollectionItem* data);
    ~MemoryTreeNode() override { m_data.release(this); }
    // Children, the tree and callers refer to a node by its address, which a copy would not share.
    MemoryTreeNode(const MemoryTreeNode&) = delete;
    MemoryTreeNode& operator=(const MemoryTreeNode&) = delete;

    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }
    void setImageIndex(int index) override { imageIndex = index; }
    void setSelectedIndex(int index) override { selectedIndex = index; }
    const CollectionItem* data() const override { return m_data.get(); }
    void setData(CollectionItem* item) override { m_data.set(item); }
    ITreeNode* addChild(const QString& text, CollectionItem* data) override;
    void remove() override;

    MemoryTreeNode* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<MemoryTreeNode>>& children() const { return m_children; }

    int imageIndex = -1;
    int selectedIndex = -1;
    // Set by expandAll; nodeAt and nodeCount do not look at it.
    bool expanded = false;

private:
    friend class MemoryServerTree;
    // Null for a top-level node; remove() then erases from the tree's roots.
    MemoryTreeNode* m_parent;
    MemoryServerTree* m_tree;
    QString m_text;
    NodeItemLink m_data;
    // unique_ptr keeps each node in place while the vector grows, so a pointer returned by
    // addChild lasts until the node is destroyed.
    std::vector<std::unique_ptr<MemoryTreeNode>> m_children;
};

class MemoryServerTree : public IServerTree {
public:
    explicit MemoryServerTree(int images = 0) : m_images(images) {}

    void beginUpdate() override { ++updateDepth; }
    // Must pair with beginUpdate; the depth is 0 again when they balance.
    void endUpdate() override { --updateDepth; }
    void clear() override;
    ITreeNode* addTopLevel(const QString& text) override;
    int imageCount() const override { return m_images; }
    int nodeCount() const override;
    void expandAll() override;
    // Takes null or a MemoryTreeNode; the static_cast does not check for another ITreeNode type.
    void setTopItem(ITreeNode* node) override { topItem = static_cast<MemoryTreeNode*>(node); }
    void select(ITreeNode* node) override { selected = static_cast<MemoryTreeNode*>(node); }
    bool isEnabled() const override { return enabled; }
    // Rows kRowHeight high, top to bottom in display order (all expanded).
    ITreeNode* nodeAt(const QPoint& position) const override;
    static constexpr int kRowHeight = 20;

    const std::vector<std::unique_ptr<MemoryTreeNode>>& roots() const { return m_roots; }
    void forget(MemoryTreeNode* node); // a removed node is no longer top or selected

    MemoryTreeNode* topItem = nullptr;
    MemoryTreeNode* selected = nullptr;
    bool enabled = true;
    int updateDepth = 0;

private:
    friend class MemoryTreeNode;
    int m_images;
    std::vector<std::unique_ptr<MemoryTreeNode>> m_roots;
};

} // namespace catalogue
