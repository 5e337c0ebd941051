/*
 * Keeps a tree of nodes in nested vectors and answers questions about it by walking them depth
 * first, a node before its children. Nodes are owned by their parent's vector or by the tree's
 * root list, so removing one destroys its whole branch. The tree also holds plain pointers to the
 * top and selected nodes, which are reset before the nodes they point to go.
 */
#include "catalogue/MemoryServerTree.h"

#include <algorithm>
#include <functional>

namespace catalogue {

namespace {

void eraseChild(std::vector<std::unique_ptr<MemoryTreeNode>>& list, MemoryTreeNode* node) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [node](const auto& child) { return child.get() == node; }),
               list.end());
}

int countNodes(const std::vector<std::unique_ptr<MemoryTreeNode>>& list) {
    int count = 0;
    for (const auto& node : list)
        count += 1 + countNodes(node->children());
    return count;
}

void expand(const std::vector<std::unique_ptr<MemoryTreeNode>>& list) {
    for (const auto& node : list) {
        node->expanded = true;
        expand(node->children());
    }
}

} // namespace

MemoryTreeNode::MemoryTreeNode(MemoryTreeNode* parent, MemoryServerTree* tree, QString text,
                               CollectionItem* data)
    : m_parent(parent), m_tree(tree), m_text(std::move(text)) {
    m_data.set(data);
}

ITreeNode* MemoryTreeNode::addChild(const QString& text, CollectionItem* data) {
    m_children.push_back(std::make_unique<MemoryTreeNode>(this, m_tree, text, data));
    return m_children.back().get();
}

void MemoryTreeNode::remove() {
    // Must come first: it climbs parent links that are gone once the branch is destroyed.
    m_tree->forget(this);
    eraseChild(m_parent ? m_parent->m_children : m_tree->m_roots, this); // deletes this
}

// Climbs from the top and selected nodes to the root, so removing an ancestor resets them too, not
// just removing the node itself.
void MemoryServerTree::forget(MemoryTreeNode* node) {
    for (MemoryTreeNode* n = topItem; n; n = n->parent())
        if (n == node)
            topItem = nullptr;
    for (MemoryTreeNode* n = selected; n; n = n->parent())
        if (n == node)
            selected = nullptr;
}

void MemoryServerTree::clear() {
    topItem = nullptr;
    selected = nullptr;
    m_roots.clear();
}

ITreeNode* MemoryServerTree::addTopLevel(const QString& text) {
    m_roots.push_back(std::make_unique<MemoryTreeNode>(nullptr, this, text, nullptr));
    return m_roots.back().get();
}

int MemoryServerTree::nodeCount() const {
    return countNodes(m_roots);
}

ITreeNode* MemoryServerTree::nodeAt(const QPoint& position) const {
    // Negative positions need refusing here because division rounds toward zero: y = -5 would give
    // row 0.
    if (position.x() < 0 || position.y() < 0)
        return nullptr;
    int row = position.y() / kRowHeight;
    const std::function<ITreeNode*(const std::vector<std::unique_ptr<MemoryTreeNode>>&)> find =
        [&](const auto& list) -> ITreeNode* {
        for (const auto& node : list) {
            // `row` is shared by the recursive calls and counts down once per visited node: y = 45
            // gives row 2, the third node visited.
            if (row-- == 0)
                return node.get();
            if (ITreeNode* found = find(node->children()))
                return found;
        }
        return nullptr;
    };
    return find(m_roots);
}

void MemoryServerTree::expandAll() {
    expand(m_roots);
}

} // namespace catalogue
