#include "ui/Lists.h"

#include "catalogue/ServerInfo.h"
#include "ui/SkinValues.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace ui {

namespace {

constexpr int kItemRole = Qt::UserRole + 1;

catalogue::TuCollectionItem* itemData(const QTreeWidgetItem* item) {
    return static_cast<catalogue::TuCollectionItem*>(item->data(0, kItemRole).value<void*>());
}

class ServerItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* tree = static_cast<const QTreeWidget*>(parent());
        const QTreeWidgetItem* item = tree->itemFromIndex(index);
        option->palette.setColor(QPalette::Text, TuTreeView::itemColor(item));
        option->palette.setColor(QPalette::HighlightedText, TuTreeView::itemColor(item));
        option->font.setBold(item && item->isSelected());
    }
};

} // namespace

class TuTreeView::Node : public catalogue::ITreeNode {
public:
    Node(TuTreeView* tree, QTreeWidgetItem* item) : m_tree(tree), m_item(item) {}
    QString text() const override { return m_item->text(0); }
    void setText(const QString& text) override { m_item->setText(0, text); }
    void setImageIndex(int) override {}
    void setSelectedIndex(int) override {}
    catalogue::TuCollectionItem* data() const override { return itemData(m_item); }
    void setData(catalogue::TuCollectionItem* item) override {
        m_item->setData(0, kItemRole, QVariant::fromValue<void*>(item));
    }
    catalogue::ITreeNode* addChild(const QString& text,
                                   catalogue::TuCollectionItem* data) override {
        auto* child = new QTreeWidgetItem(m_item, {text});
        child->setData(0, kItemRole, QVariant::fromValue<void*>(data));
        return m_tree->wrap(child);
    }
    void remove() override {
        QTreeWidgetItem* item = m_item;
        m_tree->forget(item); // deletes this node
        delete item;
    }
    QTreeWidgetItem* item() const { return m_item; }

private:
    TuTreeView* m_tree;
    QTreeWidgetItem* m_item;
};

TuTreeView::TuTreeView(QWidget* parent) : QTreeWidget(parent), SkinControl(this) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(NoEditTriggers);
    setItemDelegate(new ServerItemDelegate(this));
}

TuTreeView::~TuTreeView() = default;

QColor TuTreeView::itemColor(const QTreeWidgetItem* item) {
    if (!item || !item->parent())
        return QColor(Qt::yellow);
    const auto* server = dynamic_cast<const catalogue::TServerItem*>(itemData(item));
    return server && server->Active ? QColor(Qt::green) : QColor(Qt::red);
}

TuTreeView::Node* TuTreeView::wrap(QTreeWidgetItem* item) {
    auto& slot = m_nodes[item];
    if (!slot)
        slot = std::make_unique<Node>(this, item);
    return slot.get();
}

void TuTreeView::forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    m_nodes.erase(item);
}

void TuTreeView::clear() {
    m_nodes.clear();
    QTreeWidget::clear();
}

catalogue::ITreeNode* TuTreeView::addTopLevel(const QString& text) {
    auto* item = new QTreeWidgetItem(this, {text});
    return wrap(item);
}

int TuTreeView::nodeCount() const {
    int count = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        count += 1 + topLevelItem(i)->childCount();
    return count;
}

catalogue::ITreeNode* TuTreeView::nodeOf(QTreeWidgetItem* item) const {
    const auto found = m_nodes.find(item);
    return found == m_nodes.end() ? nullptr : found->second.get();
}

void TuTreeView::setTopItem(catalogue::ITreeNode* node) {
    if (auto* n = dynamic_cast<Node*>(node))
        scrollToItem(n->item(), PositionAtTop);
}

void TuTreeView::select(catalogue::ITreeNode* node) {
    if (auto* n = dynamic_cast<Node*>(node))
        setCurrentItem(n->item());
}

bool TuTreeView::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Color") {
        if (const auto color = colorValue(value)) {
            QPalette p = palette();
            p.setColor(QPalette::Base, *color);
            setPalette(p);
        }
        return true;
    }
    return name == "Align" || name == "ReadOnly" || name == "HideSelection" ||
           name == "ShowButtons" || name == "ShowLines" || name == "ShowRoot" ||
           name == "BorderStyle" || name == "Indent";
}

TuServerCombobox::TuServerCombobox(QWidget* parent) : QComboBox(parent), SkinControl(this) {}

bool TuServerCombobox::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "Color") {
        if (const auto color = colorValue(value)) {
            QPalette p = palette();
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
    QComboBox::clear();
    addItems(items);
}

bool TuResolutionCombobox::setOwnProperty(QByteArrayView name, const StreamValue& value) {
    if (name == "ButtonPicture.Data" || name == "ButtonPicture") {
        ButtonPicture = pictureImage(value.bytes);
        update();
        return true;
    }
    return TuServerCombobox::setOwnProperty(name, value);
}

void TuResolutionCombobox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(127, 157, 185));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!ButtonPicture.isNull())
        painter.drawImage(QRect(width() - 18, 1, 17, height() - 2), ButtonPicture);
}

} // namespace ui
