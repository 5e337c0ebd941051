/*
 * Builds the backdrop, the main window and the dialogs, and ties them to the controller. The
 * backdrop's hooks call back into the controller, and an event filter on both windows turns a
 * close into CloseApp. The controller is held by reference and used in the destructor, so it must
 * outlive this object.
 */
#include "app/LauncherWindows.h"

#include "app/LauncherController.h"
#include "platform/SignInState.h"
#include "skin/SkinData.h"
#include "ui/MainForm.h"
#include "ui/SkinBinding.h"
#include "ui/SplashForm.h"
#include "ui/dialogs/LauncherDialogs.h"

#include <QEvent>
#include <QFileInfo>

namespace app {

LauncherWindows::LauncherWindows(LauncherController& app, const QString& launcherPath,
                                 const config::KeyRing& keys)
    : m_app(app), m_main(std::make_unique<ui::TMainForm>()),
      m_backdrop(std::make_unique<ui::TSplashForm_Login_VokM2>(m_main.get())) {
    m_backdrop->setWindowTitle(app.Title());
    m_main->setWindowTitle(app.Title());
    m_backdrop->reapEndedClients = [&app] { app.reapEndedClients(); };
    m_backdrop->deferredConnection = [&app] { app.deferredConnection(); };

    // The order matters: the skin is loaded before it is bound, the controller knows the form
    // before the binding, and Open fills edits that the binding supplies.
    ui::LoadFromSkinData(*m_main, *m_backdrop, ui::readSkinData(launcherPath, keys));
    app.setMainForm(m_main.get());
    ui::bindSkin(*m_main, app.controls());
    app.Open();

    m_dialogs = std::make_unique<ui::LauncherDialogs>(ui::LauncherDialogs::Dependencies{
        *m_main,
        app.actions(),
        app.prompts(),
        app.localSettings(),
        platform::signInState(),
        {QFileInfo(launcherPath).absolutePath(), app.exeInfo().nGMChannel, app.registry(),
         app.status()}});
    app.setDialogs(m_dialogs.get());
    m_backdrop->raiseDialogs = [this] { m_dialogs->raiseVisible(); };

    m_main->installEventFilter(this);
    m_backdrop->installEventFilter(this);
}

// Cuts the links to the dialogs first, since the members are destroyed only after this body, the
// dialogs before both windows.
LauncherWindows::~LauncherWindows() {
    m_app.setDialogs(nullptr);
    m_backdrop->raiseDialogs = nullptr;
    m_main->removeEventFilter(this);
    m_backdrop->removeEventFilter(this);
}

void LauncherWindows::show() {
    m_backdrop->show();
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

bool LauncherWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && (watched == m_main.get() || watched == m_backdrop.get()))
        m_app.actions().CloseApp();
    // The base filter returns false, so the window still handles its close event itself.
    return QObject::eventFilter(watched, event);
}

} // namespace app
