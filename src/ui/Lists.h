#pragma once

#include "app/core/LocalSettings.h"
#include "catalogue/CatalogueView.h"
#include "ui/SkinControl.h"

#include <QComboBox>
#include <QImage>
#include <QTreeWidget>
#include <memory>
#include <unordered_map>

namespace ui {

// The server tree: groups yellow, available servers lime, others red, the
// selected node bold. Read-only; the catalogue fills it.
class TuTreeView : public QTreeWidget, public SkinControl, public catalogue::IServerTree {
    Q_OBJECT
public:
    explicit TuTreeView(QWidget* parent = nullptr);
    ~TuTreeView() override;

    // IServerTree
    void beginUpdate() override { setUpdatesEnabled(false); }
    void endUpdate() override { setUpdatesEnabled(true); }
    void clear() override;
    catalogue::ITreeNode* addTopLevel(const QString& text) override;
    int imageCount() const override { return 0; }
    int nodeCount() const override;
    void expandAll() override { QTreeWidget::expandAll(); }
    void setTopItem(catalogue::ITreeNode* node) override;
    void select(catalogue::ITreeNode* node) override;
    bool isEnabled() const override { return QTreeWidget::isEnabled(); }

    // The node of an item, or null.
    catalogue::ITreeNode* nodeOf(QTreeWidgetItem* item) const;
    // The colour an item is drawn in.
    static QColor itemColor(const QTreeWidgetItem* item);

    class Node;

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;

private:
    friend class Node;
    Node* wrap(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    std::unordered_map<QTreeWidgetItem*, std::unique_ptr<Node>> m_nodes;
};

// A drop-down list painted as its items' texts.
class TuServerCombobox : public QComboBox, public SkinControl {
    Q_OBJECT
public:
    explicit TuServerCombobox(QWidget* parent = nullptr);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
};

// The resolution list, with the skin's picture on its drop button.
class TuResolutionCombobox : public TuServerCombobox, public core::IResolutionCombobox {
    Q_OBJECT
public:
    explicit TuResolutionCombobox(QWidget* parent = nullptr);
    QImage ButtonPicture;

    void setItems(const QStringList& items) override;
    void setCurrentIndex(int index) override { QComboBox::setCurrentIndex(index); }
    int currentIndex() const override { return QComboBox::currentIndex(); }
    QString currentText() const override { return QComboBox::currentText(); }

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
