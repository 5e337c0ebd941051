#pragma once

#include "skin/ComponentStream.h"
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

// A launcher window: carries embedded files and is dragged by its body.
class TuCustomForm : public QWidget, public SkinControl {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuCustomForm(QWidget* parent = nullptr);
    QList<TEmbeddedFileItem> EmbeddedFiles;

Q_SIGNALS:
    // After each change of the window's position.
    void OnWindowPosChanged();

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
};

// A skinnable window: alpha blending and a transparent key colour.
class TuForm : public TuCustomForm {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuForm(QWidget* parent = nullptr);

    bool AlphaBlend = false;
    int AlphaBlendValue = 255;
    bool TransparentColor = false;
    QColor TransparentColorValue = QColor(240, 240, 240);
    QColor Color = QColor(240, 240, 240);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void paintEvent(QPaintEvent* event) override;
};

// The skinned main window: borderless, transparent where the key colour is.
class TMainForm : public TuForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    bool SkinLoaded = false;

    // Builds the controls of a component stream's root (the form itself) on this window.
    // Unknown classes are skipped with their children; unknown properties are skipped.
    void LoadFromComponent(const StreamComponent& root);

    // The controls in component order.
    QList<SkinControl*> controls() const { return m_controls; }

    // Where a compositor shows per-pixel alpha, visible images move to the
    // backdrop (tag 9999) and the main window keeps only its key colour.
    void moveAlphaImagesToBackdrop();
    // What the backdrop draws: the images with tag 9999, with their alpha.
    QImage backdropImage(qreal devicePixelRatio = 1) const;
    // The window as a player sees it: the backdrop with the main window over it.
    QImage composed(qreal devicePixelRatio = 1);

private:
    void addChildren(QWidget* parent, const QList<StreamComponent>& children);
    QList<SkinControl*> m_controls;
};

} // namespace ui
