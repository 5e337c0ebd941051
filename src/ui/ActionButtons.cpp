/*
 * Connects the skin's buttons to the application: each action() fetches the IuApplication and
 * calls one of its methods. The close button has a fallback for when there is none, and the
 * minimise button works on Qt's window list without it.
 */
#include "ui/ActionButtons.h"

#include "ui/IuApplication.h"

#include <QApplication>

namespace ui {

// Without an application the generated action does nothing, so such a click is silently ignored.
#define ACTION(Class, body)                                                                        \
    void Class::action() {                                                                         \
        IuApplication* app = application();                                                        \
        if (app) {                                                                                 \
            body;                                                                                  \
        }                                                                                          \
    }

ACTION(TuStartBtton, app->StartGame())
ACTION(TuConfigButton, app->ShowSettings())
ACTION(TuRegisterButton, app->ShowNewAccount())
ACTION(TuChangePassButton, app->ShowChangePassword())
ACTION(TuGetBackPassButton, app->ShowGetBackPassword())
ACTION(TuRepairButton, app->OpenDownload())
ACTION(TuPhoneRepairButton, app->ShowPhoneRegister())
ACTION(TuResolutionButton, app->DropResolutionList())
ACTION(Tu360Btton, app->Start360())
ACTION(TuQQBtton, app->LoginQueryQQandWXUrl(2))
ACTION(TuWeiXinBtton, app->LoginQueryQQandWXUrl(1))
#undef ACTION

void TuCloseButton::action() {
    // With no application to shut down, closing the button's own window is what remains.
    if (IuApplication* app = application())
        app->CloseApp();
    else
        window()->close();
}

void TuMinimizeButton::action() {
    // Covers every visible top-level window, so open dialogs are minimised along with the main
    // one.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            top->showMinimized();
}

} // namespace ui
