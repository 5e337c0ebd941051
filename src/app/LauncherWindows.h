#pragma once

#include "config/KeyRing.h"

#include <QObject>
#include <memory>

namespace ui {
class TMainForm;
class TSplashForm_Login_VokM2;
class LauncherDialogs;
} // namespace ui

namespace app {

class LauncherController;

// The launcher's windows in their order: the backdrop (the application's main
// window), then the skinned main window, which loads and binds the skin and
// opens the controller, then the dialogs. Closing either window ends the
// launcher.
class LauncherWindows : public QObject {
    Q_OBJECT
public:
    LauncherWindows(LauncherController& app, const QString& launcherPath,
                    const config::KeyRing& keys);
    ~LauncherWindows() override;

    void show();
    ui::TMainForm& mainForm() { return *m_main; }
    ui::TSplashForm_Login_VokM2& backdrop() { return *m_backdrop; }
    ui::LauncherDialogs& dialogs() { return *m_dialogs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LauncherController& m_app;
    std::unique_ptr<ui::TMainForm> m_main;
    std::unique_ptr<ui::TSplashForm_Login_VokM2> m_backdrop;
    // Its dialogs belong to the main window; it goes first.
    std::unique_ptr<ui::LauncherDialogs> m_dialogs;
};

} // namespace app
