#pragma once

#include "base/Result.h"
#include "ui/MainForm.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ui {

// The backdrop behind the skinned main window: a translucent window that
// draws the skin's alpha images, moves with the main window and keeps it in
// front. Its timer reaps ended game clients and makes the deferred server
// connection.
class TSplashForm_Login_VokM2 : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm_Login_VokM2(TMainForm* mainForm);
    ~TSplashForm_Login_VokM2() override;

    // Called every second, in this order.
    std::function<void()> reapEndedClients;
    std::function<void()> deferredConnection;
    // Brings the open dialogs in front of the main window when the launcher is activated.
    std::function<void()> raiseDialogs;

    // Moves the main window onto the backdrop and brings it to the front.
    void AlginMainForm();
    // Redraws the alpha images (only where the screen shows per-pixel alpha).
    void UpdateForm();
    // The backdrop takes the main window's place (after the main window moved).
    void followMainForm();
    // One tick of the 1000 ms timer.
    void tick();

    const QImage& image() const { return m_image; }
    bool drawsAlpha() const { return m_alpha; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TMainForm> m_main;
    QTimer m_timer;
    QImage m_image;
    bool m_alpha;
    bool m_destroying = false;
};

// Whether the primary screen shows per-pixel alpha (32 bits per pixel).
bool screenHasAlpha();

// Loads a skin stream into the main window and lays both windows out:
// controls, alpha images moved behind, the backdrop on the main window's
// bounds. A damaged skin leaves what could be read; a skin that could not be
// read leaves the bare window. Either is logged, once.
void LoadFromSkinData(TMainForm& mainForm, TSplashForm_Login_VokM2& backdrop,
                      const base::Result<QByteArray>& stream);

} // namespace ui
