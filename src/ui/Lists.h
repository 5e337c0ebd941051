#pragma once

#include "catalogue/CatalogueView.h"
#include "localsettings/LocalSettings.h"
#include "ui/SkinControl.h"

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <unordered_map>

namespace ui {

// The server tree: groups yellow, available servers lime, others red, the
// selected node bold. Read-only; the catalogue fills it.
class TuTreeView : public QTreeWidget, public SkinControl, public catalogue::IServerTree {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuTreeView(QWidget* parent = nullptr);
    ~TuTreeView() override;

    // IServerTree
    void beginUpdate() override { setUpdatesEnabled(false); }
    void endUpdate() override { setUpdatesEnabled(true); }
    void clear() override;
    catalogue::ITreeNode* addTopLevel(const QString& text) override;
    int imageCount() const override { return static_cast<int>(m_images.size()); }
    int nodeCount() const override;
    void expandAll() override { QTreeWidget::expandAll(); }
    void setTopItem(catalogue::ITreeNode* node) override;
    void select(catalogue::ITreeNode* node) override;
    bool isEnabled() const override { return QTreeWidget::isEnabled(); }
    catalogue::ITreeNode* nodeAt(const QPoint& position) const override;

    // The image list the nodes' image indexes refer to.
    void setImages(QList<QIcon> images) { m_images = std::move(images); }
    const QList<QIcon>& images() const { return m_images; }
    // While `locked` answers true (the start-up check runs) the player cannot
    // change the selection; the catalogue still selects the default server.
    void setSelectionLock(std::function<bool()> locked) { m_selectionLocked = std::move(locked); }

    // The node of an item, or null.
    catalogue::ITreeNode* nodeOf(QTreeWidgetItem* item) const;
    // The colour an item is drawn in.
    static QColor itemColor(const QTreeWidgetItem* item);
    // The bar under the selected node.
    static inline const QColor kSelectionBar{48, 140, 198};

    class Node;

Q_SIGNALS:
    // A mouse button pressed on the tree, at a position in viewport
    // coordinates (what nodeAt takes): the controller's TreeMouseDown. While
    // the selection is locked only presses on the highlighted node count, so
    // that the gate never connects to a server the tree does not highlight.
    void mousePressed(const QPoint& position);
    // The player moved the highlight to `node` with the keyboard.
    void chosenByKeyboard(catalogue::ITreeNode* node);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class Node;
    bool selectionLocked() const { return m_selectionLocked && m_selectionLocked(); }
    QList<QIcon> m_images;
    std::function<bool()> m_selectionLocked;
    Node* wrap(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    std::unordered_map<QTreeWidgetItem*, std::unique_ptr<Node>> m_nodes;
};

// A drop-down list painted as its items' texts.
class TuServerCombobox : public QComboBox, public SkinControl {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuServerCombobox(QWidget* parent = nullptr);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
};

// The resolution list, with the skin's picture on its drop button.
class TuResolutionCombobox : public TuServerCombobox, public localsettings::IResolutionCombobox {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuResolutionCombobox(QWidget* parent = nullptr);
    QImage ButtonPicture;
    bool Ctl3D = true; // with a 3-D border the box keeps the toolkit's own look

    void setItems(const QStringList& items) override;
    void setCurrentIndex(int index) override { QComboBox::setCurrentIndex(index); }
    int currentIndex() const override { return QComboBox::currentIndex(); }
    QString currentText() const override { return QComboBox::currentText(); }

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
