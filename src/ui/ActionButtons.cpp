#include "ui/ActionButtons.h"

#include "ui/IuApplication.h"

#include <QApplication>

namespace ui {

#define ACTION(Class, disables, body)                                                              \
    void Class::action() {                                                                         \
        IuApplication* app = application();                                                        \
        if (app) {                                                                                 \
            body;                                                                                  \
        }                                                                                          \
    }                                                                                              \
    bool Class::disablesWhileRunning() const {                                                     \
        return disables;                                                                           \
    }

ACTION(TuStartBtton, false, app->StartGame())
ACTION(TuConfigButton, false, app->ShowSettings())
ACTION(TuRegisterButton, false, app->ShowNewAccount())
ACTION(TuChangePassButton, false, app->ShowChangePassword())
ACTION(TuGetBackPassButton, false, app->ShowGetBackPassword())
ACTION(TuRepairButton, false, app->OpenDownload())
ACTION(TuPhoneRepairButton, false, app->ShowPhoneRegister())
ACTION(TuResolutionButton, false, app->DropResolutionList())
ACTION(Tu360Btton, true, app->Start360())
ACTION(TuQQBtton, false, app->LoginQueryQQandWXUrl(2))
ACTION(TuWeiXinBtton, false, app->LoginQueryQQandWXUrl(1))
#undef ACTION

void TuCloseButton::action() {
    if (IuApplication* app = application())
        app->CloseApp();
    else
        window()->close();
}
bool TuCloseButton::disablesWhileRunning() const {
    return false;
}

void TuMinimizeButton::action() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            top->showMinimized();
}
bool TuMinimizeButton::disablesWhileRunning() const {
    return false;
}

} // namespace ui
