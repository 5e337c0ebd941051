#pragma once

#include "ui/ComponentStream.h"
#include "ui/SkinControl.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace ui {

inline constexpr int kBackdropTag = 9999;

// An embedded file a skin carries with the window.
struct TEmbeddedFileItem {
    QString Path;
    QString FileName;
    bool ZLib = false;
    bool Replace = false;
};

// The skinned main window: borderless, transparent where the key colour is.
class TMainForm : public QWidget, public SkinControl {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    bool SkinLoaded = false;
    bool TransparentColor = true;
    QColor TransparentColorValue = QColor(240, 240, 240);
    QColor Color = QColor(240, 240, 240);
    QList<TEmbeddedFileItem> EmbeddedFiles;

    // Builds the controls of a component stream's root (the form itself) on this window.
    // Unknown classes are skipped with their children; unknown properties are skipped.
    void LoadFromComponent(const StreamComponent& root);

    // The controls in component order.
    QList<SkinControl*> controls() const { return m_controls; }

    // Where a compositor shows per-pixel alpha, visible images move to the
    // backdrop (tag 9999) and the main window keeps only its key colour.
    void moveAlphaImagesToBackdrop();
    // What the backdrop draws: the images with tag 9999, with their alpha.
    QImage backdropImage() const;
    // The window as a player sees it: the backdrop with the main window over it.
    QImage composed();

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void addChildren(QWidget* parent, const QList<StreamComponent>& children);
    QList<SkinControl*> m_controls;
};

} // namespace ui
