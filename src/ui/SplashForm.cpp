/*
 * Keeps two top-level windows together: a translucent backdrop that paints an image taken from the
 * main window, and the main window raised above it. Position is passed both ways. A move of the
 * backdrop pulls the main window along through AlginMainForm, and a move of the main window
 * reaches the backdrop through the event filter. Both compare positions first, which ends the
 * exchange once they agree. Neither acts until LoadFromSkinData has set SkinLoaded.
 */
#include "ui/SplashForm.h"

#include "os/DisplayDepth.h"
#include "runlog/RunLog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace ui {

bool screenHasAlpha() {
    // Without a real display (offscreen, tests) the screen's own depth tells.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->depth() >= 32;
    }
    return os::DisplayBitsPerPixel() >= 32;
}

TSplashForm_Login_VokM2::TSplashForm_Login_VokM2(TMainForm* mainForm)
    : m_main(mainForm), m_alpha(screenHasAlpha()) {
    // Never active: focus and clicks belong to the main window above it.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TSplashForm_Login_VokM2::tick);
    m_timer.start();
    if (m_main)
        m_main->installEventFilter(this);
    // Activating the application brings the main window forward.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    return;
                // The main window is raised first and the dialogs after it, so that the dialogs
                // end up on top.
                AlginMainForm();
                if (raiseDialogs)
                    raiseDialogs();
            });
}

TSplashForm_Login_VokM2::~TSplashForm_Login_VokM2() {
    m_destroying = true;
}

void TSplashForm_Login_VokM2::AlginMainForm() {
    // m_main is a QPointer and turns null when the main window is deleted, so this stays valid
    // whichever window goes first.
    if (!m_main || !m_main->SkinLoaded || m_destroying)
        return;
    if (m_main->pos() != pos())
        m_main->move(pos());
    m_main->raise();
}

void TSplashForm_Login_VokM2::UpdateForm() {
    // Without alpha the image stays null and paintEvent draws nothing.
    if (!m_alpha || !m_main)
        return;
    m_image = m_main->backdropImage(devicePixelRatioF());
    update();
}

void TSplashForm_Login_VokM2::followMainForm() {
    if (!m_main)
        return;
    // The change of geometry triggers moveEvent and so AlginMainForm, which moves the main window
    // only if the positions still differ.
    setGeometry(m_main->geometry());
    UpdateForm();
}

void TSplashForm_Login_VokM2::tick() {
    // Either hook may be unset; calling an empty std::function would throw.
    if (reapEndedClients)
        reapEndedClients();
    if (deferredConnection)
        deferredConnection();
}

void TSplashForm_Login_VokM2::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // Source mode overwrites the window's pixels, alpha included, instead of blending, so
    // transparent parts of a new image replace what was painted before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_image);
}

void TSplashForm_Login_VokM2::mousePressEvent(QMouseEvent* event) {
    dragWindowOnPress(this, event);
}

void TSplashForm_Login_VokM2::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    AlginMainForm();
}

void TSplashForm_Login_VokM2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_main) {
        // The backdrop owns the main window: one task-bar entry, and the
        // window manager keeps the main window above it.
        m_main->winId();
        // windowHandle is null until the native window exists, which is why winId is called first.
        // The parent is set before show, so the main window is already owned when it appears.
        if (QWindow* main = m_main->windowHandle())
            main->setTransientParent(windowHandle());
        m_main->show();
    }
    AlginMainForm();
}

void TSplashForm_Login_VokM2::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    AlginMainForm();
}

bool TSplashForm_Login_VokM2::eventFilter(QObject* watched, QEvent* event) {
    // The main window was dragged: the backdrop follows.
    if (watched == m_main && event->type() == QEvent::Move && m_main->SkinLoaded &&
        m_main->pos() != pos())
        followMainForm();
    return QWidget::eventFilter(watched, event);
}

void LoadFromSkinData(TMainForm& mainForm, TSplashForm_Login_VokM2& backdrop,
                      const base::Result<QByteArray>& stream) {
    // If the stream could not be read, skin keeps its default value and the form is loaded from
    // that empty root.
    StreamReadResult skin;
    if (!stream)
        runlog::WriteLog(QStringLiteral("读取皮肤失败 ") + stream.error());
    else if (skin = readComponentStream(*stream); !skin.complete)
        runlog::WriteLog(QStringLiteral("皮肤读取不完整 ") + skin.error);
    // Painting is held back until the layout is finished, so no half-built window shows.
    mainForm.setUpdatesEnabled(false);
    mainForm.LoadFromComponent(skin.root);
    if (backdrop.drawsAlpha())
        mainForm.moveAlphaImagesToBackdrop();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres on the area free of task bars: with 1920x1040 available, an 800x600 window goes
        // to 560, 220.
        QRect bounds = mainForm.frameGeometry();
        bounds.moveCenter(screen->availableGeometry().center());
        mainForm.move(bounds.topLeft());
    }
    backdrop.setGeometry(mainForm.geometry());
    // Must be set before AlginMainForm, which returns at once without it.
    mainForm.SkinLoaded = true;
    backdrop.AlginMainForm();
    backdrop.UpdateForm();
    mainForm.setUpdatesEnabled(true);
}

} // namespace ui
