/*
 * Implements the server tree and the combo boxes of the skin. The tree hides its QTreeWidgetItems
 * behind catalogue::ITreeNode: wrap creates one Node per item and keeps it in m_nodes, and callers
 * get plain pointers that stay valid until the node is removed or the tree cleared. Qt owns the
 * items and m_nodes owns the nodes, so both sides must be removed together. Row colours are
 * computed at paint time from the data linked to a node, and input is filtered by selectionLocked
 * before Qt sees it.
 */
#include "ui/Lists.h"

#include "catalogue/ServerConfiguration.h"
#include "ui/SkinValues.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ui {

namespace {

// Colours each row from its linked data while painting, so no colour is stored in the items.
class ServerItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The cast is unchecked: this delegate must be created with the tree as its parent, as
        // TuTreeView's constructor does.
        const auto* tree = static_cast<const QTreeWidget*>(parent());
        const QTreeWidgetItem* item = tree->itemFromIndex(index);
        option->palette.setColor(QPalette::Text, TuTreeView::itemColor(item));
        // The same colour is set for selected text, so selecting a row doesn't hide its status
        // colour. Bold type and the bar mark the selection instead.
        option->palette.setColor(QPalette::HighlightedText, TuTreeView::itemColor(item));
        option->font.setBold(item && item->isSelected());
    }
};

} // namespace

// Deleted by its tree when the node is removed or the tree cleared.
class TuTreeView::Node : public catalogue::ITreeNode {
public:
    Node(TuTreeView* tree, QTreeWidgetItem* item) : m_tree(tree), m_item(item) {}
    // Runs however the node ends, through remove, forget, clear or the tree's destruction, so the
    // data link is always released.
    ~Node() override { m_data.release(this); }
    // Copying is barred because m_nodes holds one node per item, and a copy would release the same
    // link again.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    QString text() const override { return m_item->text(0); }
    void setText(const QString& text) override { m_item->setText(0, text); }
    // An index outside the tree's image list shows no image.
    void setImageIndex(int index) override {
        const QList<QIcon>& images = m_tree->images();
        m_item->setIcon(0, index >= 0 && index < images.size() ? images[index] : QIcon());
    }
    // The item views draw one image for both states.
    void setSelectedIndex(int) override {}
    const catalogue::CollectionItem* data() const override { return m_data.get(); }
    void setData(catalogue::CollectionItem* item) override { m_data.set(item); }
    catalogue::ITreeNode* addChild(const QString& text, catalogue::CollectionItem* data) override {
        // The new item belongs to its parent item, while the node belongs to the tree's map. The
        // caller owns neither.
        Node* child = m_tree->wrap(new QTreeWidgetItem(m_item, {text}));
        child->setData(data);
        return child;
    }
    void remove() override {
        // The pointer is copied first because forget destroys this node and m_item with it.
        // Nothing after that call may touch a member. Deleting the item then also deletes its
        // child items, whose nodes forget has already dropped.
        QTreeWidgetItem* item = m_item;
        m_tree->forget(item); // deletes this node
        delete item;
    }
    QTreeWidgetItem* item() const { return m_item; }

private:
    TuTreeView* m_tree;
    QTreeWidgetItem* m_item;
    catalogue::NodeItemLink m_data;
};

// Sets up a flat, read-only list look: no header, no root decoration, no frame and no editing.
TuTreeView::TuTreeView(QWidget* parent) : QTreeWidget(parent), SkinControl(this) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(NoEditTriggers);
    setItemDelegate(new ServerItemDelegate(this));
    // One selection bar on every system and in every state: Windows pales it
    // to the window colour while the window is inactive, where the servers'
    // green and red text can hardly be read.
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Highlight, kSelectionBar);
    setPalette(p);
}

// Defined here because destroying m_nodes needs the complete Node type. The nodes go before the
// QTreeWidget base deletes the items they point to.
TuTreeView::~TuTreeView() = default;

// Top-level rows, and a null item, are yellow. Below them a row is green only if its node's data
// is a ServerEntry with Active set; a row without a node, without data or with another kind of
// data is red.
QColor TuTreeView::itemColor(const QTreeWidgetItem* item) {
    if (!item || !item->parent())
        return QColor(Qt::yellow);
    const auto* tree = qobject_cast<const TuTreeView*>(item->treeWidget());
    const catalogue::ITreeNode* node =
        tree ? tree->nodeOf(const_cast<QTreeWidgetItem*>(item)) : nullptr;
    const auto* server = dynamic_cast<const catalogue::ServerEntry*>(node ? node->data() : nullptr);
    return server && server->Active ? QColor(Qt::green) : QColor(Qt::red);
}

TuTreeView::Node* TuTreeView::wrap(QTreeWidgetItem* item) {
    // Indexing the map adds an empty slot for a new item, which is then filled. A second call for
    // the same item returns the existing node, so pointers handed out earlier stay good.
    auto& slot = m_nodes[item];
    if (!slot)
        slot = std::make_unique<Node>(this, item);
    return slot.get();
}

// Drops the nodes of the item and everything below it. It walks the child items, so it must run
// before the item is deleted; otherwise the map would keep nodes pointing at freed items.
void TuTreeView::forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    m_nodes.erase(item);
}

void TuTreeView::clear() {
    // The nodes go first, while their items still exist, so no node is left with a dangling item
    // pointer.
    m_nodes.clear();
    QTreeWidget::clear();
}

catalogue::ITreeNode* TuTreeView::addTopLevel(const QString& text) {
    auto* item = new QTreeWidgetItem(this, {text});
    return wrap(item);
}

// Counts top-level rows and their direct children, not deeper levels. Two groups with 3 and 0
// children give (1 + 3) + (1 + 0) = 5.
int TuTreeView::nodeCount() const {
    int count = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        count += 1 + topLevelItem(i)->childCount();
    return count;
}

// The position is in viewport coordinates, the same as those mousePressed carries. Empty space
// gives null.
catalogue::ITreeNode* TuTreeView::nodeAt(const QPoint& position) const {
    QTreeWidgetItem* item = itemAt(position);
    return item ? nodeOf(item) : nullptr;
}

void TuTreeView::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (!selectionLocked()) {
        // Emitted before the base class handles the press, so a directly connected slot still sees
        // the previous selection.
        Q_EMIT mousePressed(position);
        QTreeWidget::mousePressEvent(event);
    } else if (itemAt(position) && itemAt(position) == currentItem()) {
        Q_EMIT mousePressed(position);
    }
}

void TuTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!selectionLocked())
        QTreeWidget::mouseDoubleClickEvent(event);
}

void TuTreeView::keyPressEvent(QKeyEvent* event) {
    if (selectionLocked())
        return;
    // Comparing the current item before and after lets Qt decide which keys move the selection. A
    // key that leaves the row unchanged, such as Up on the first row, emits nothing.
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (currentItem() != before)
        if (catalogue::ITreeNode* node = nodeOf(currentItem()))
            Q_EMIT chosenByKeyboard(node);
}

// Only looks up and never creates a node, unlike wrap. Null or an unwrapped item gives null.
catalogue::ITreeNode* TuTreeView::nodeOf(QTreeWidgetItem* item) const {
    const auto found = m_nodes.find(item);
    return found == m_nodes.end() ? nullptr : found->second.get();
}

void TuTreeView::setTopItem(catalogue::ITreeNode* node) {
    // The cast gives null for a null pointer or another ITreeNode implementation, and the call
    // then does nothing. select relies on the same check.
    if (auto* n = dynamic_cast<Node*>(node))
        scrollToItem(n->item(), PositionAtTop);
}

void TuTreeView::select(catalogue::ITreeNode* node) {
    if (auto* n = dynamic_cast<Node*>(node))
        setCurrentItem(n->item());
}

const SkinProperties& TuTreeView::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"Color", kColour, "the background"},
            {"Align", kAny, "accepted, no effect"},
            {"ReadOnly", kAny, "accepted, no effect (the tree is always read-only)"},
            {"HideSelection", kAny, "accepted, no effect"},
            {"ShowButtons", kAny, "accepted, no effect"},
            {"ShowLines", kAny, "accepted, no effect"},
            {"ShowRoot", kAny, "accepted, no effect"},
            {"BorderStyle", kAny, "accepted, no effect"},
            {"Indent", kAny, "accepted, no effect"},
        };
    return properties;
}

bool TuTreeView::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Color") {
        if (const auto color = colorValue(value)) {
            QPalette p = palette();
            p.setColor(QPalette::Base, *color);
            setPalette(p);
        }
        // Color counts as handled even when no colour could be read; the palette then stays
        // unchanged.
        return true;
    }
    // These names are accepted so that a skin may contain them, but their values are ignored. They
    // must match the entries in skinProperties.
    return name == "Align" || name == "ReadOnly" || name == "HideSelection" ||
           name == "ShowButtons" || name == "ShowLines" || name == "ShowRoot" ||
           name == "BorderStyle" || name == "Indent";
}

TuServerCombobox::TuServerCombobox(QWidget* parent) : QComboBox(parent), SkinControl(this) {}

const SkinProperties& TuServerCombobox::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        SkinControl::skinProperties() +
        SkinProperties{
            {"Color", kColour, "the background of the box and its list"},
            {"Align", kAny, "accepted, no effect"},
            {"BevelInner", kAny, "accepted, no effect"},
            {"BevelKind", kAny, "accepted, no effect"},
            {"BevelOuter", kAny, "accepted, no effect"},
            {"Style", kAny, "accepted, no effect"},
            {"ItemHeight", kAny, "accepted, no effect"},
            {"Ctl3D", kAny, "accepted, no effect"},
        };
    return properties;
}

bool TuServerCombobox::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Color") {
        if (const auto color = colorValue(value)) {
            QPalette p = palette();
            // Both roles are set because the box itself may be drawn with Button and the drop-down
            // list with Base.
            p.setColor(QPalette::Button, *color);
            p.setColor(QPalette::Base, *color);
            setPalette(p);
        }
        return true;
    }
    return name == "Align" || name == "BevelInner" || name == "BevelKind" || name == "BevelOuter" ||
           name == "Style" || name == "ItemHeight" || name == "Ctl3D";
}

TuResolutionCombobox::TuResolutionCombobox(QWidget* parent) : TuServerCombobox(parent) {}

void TuResolutionCombobox::setItems(const QStringList& items) {
    // Replaces the whole list. Clearing a filled box resets its current index to -1 first, so a
    // slot on that signal can run before the new items are in.
    QComboBox::clear();
    addItems(items);
}

const SkinProperties& TuResolutionCombobox::skinProperties() const {
    using namespace skinvalue;
    static const SkinProperties properties =
        TuServerCombobox::skinProperties() +
        SkinProperties{
            {"ButtonPicture", kPicture, "the drop button's picture"},
            {"ButtonPicture.Data", kPicture, "the same as ButtonPicture"},
            {"Ctl3D", kBoolean, "False draws the flat frame and ButtonPicture"},
        };
    return properties;
}

bool TuResolutionCombobox::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "ButtonPicture.Data" || name == "ButtonPicture") {
        ButtonPicture = pictureImage(value.bytes);
        update();
        return true;
    }
    // Must come before the base call, which accepts Ctl3D but ignores it. A value that isn't
    // boolean still ends up there.
    if (name == "Ctl3D" && boolValue(value)) {
        Ctl3D = *boolValue(value);
        update();
        return true;
    }
    return TuServerCombobox::setOwnProperty(name, value);
}

// Qt paints the complete box first, and the flat look is drawn over it when Ctl3D is false.
void TuResolutionCombobox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    if (Ctl3D)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(QColor(127, 157, 185));
    // A one-pixel outline reaches one pixel past the rectangle's size, so the right and bottom
    // edges are pulled in to stay visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The picture is scaled into a 17-pixel strip inside the frame. In a 120x22 box it covers x
    // 102 to 118 and y 1 to 20, leaving the outline at 119 and 21 uncovered.
    if (!ButtonPicture.isNull())
        painter.drawImage(QRect(width() - 18, 1, 17, height() - 2), ButtonPicture);
}

} // namespace ui

#include "Lists.moc"
