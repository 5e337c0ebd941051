/*
 * Maps the class names a skin may use to the code that creates the controls. One table holds name,
 * description and factory for each class, and createControl searches it, so a class without a row
 * here cannot be created from a skin. A new control needs its header included above and a row in
 * the table.
 */
#include "ui/ControlRegistry.h"

#include "ui/ActionButtons.h"
#include "ui/CheckImageButton.h"
#include "ui/Edits.h"
#include "ui/ImageButton.h"
#include "ui/Labels.h"
#include "ui/Lists.h"
#include "ui/OtherControls.h"
#include "ui/URLButton.h"
#include "ui/WebBrowser.h"

#include <functional>

namespace ui {

namespace {

// Builds the factory for one table row. Control must derive from SkinControl and have a
// constructor taking a parent widget. The conversion to SkinControl* may shift the address, as in
// TuEdit where QLineEdit is the first base, so get the widget back through the control and not by
// a raw cast.
template <typename Control> std::function<SkinControl*(QWidget*)> make() {
    return [](QWidget* parent) -> SkinControl* { return new Control(parent); };
}

} // namespace

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid.
const QList<ControlClass>& controlClasses() {
    static const QList<ControlClass> classes = {
        {"TuImageButton", "a picture button without an action of its own", make<TuImageButton>()},
        {"TuStartBtton", "starts the game (signing in first); disabled until the gate allows it",
         make<TuStartBtton>()},
        {"TuCloseButton", "closes the launcher", make<TuCloseButton>()},
        {"TuMinimizeButton", "minimises the launcher", make<TuMinimizeButton>()},
        {"TuConfigButton", "opens the game settings dialog", make<TuConfigButton>()},
        {"TuRegisterButton", "opens the registration dialog; disabled until the gate allows it",
         make<TuRegisterButton>()},
        {"TuChangePassButton",
         "opens the password change dialog; disabled until the gate allows it",
         make<TuChangePassButton>()},
        {"TuGetBackPassButton",
         "opens the password recovery dialog; disabled until the gate allows it",
         make<TuGetBackPassButton>()},
        {"TuRepairButton", "checks and repairs the game client (the package download)",
         make<TuRepairButton>()},
        {"TuPhoneRepairButton", "opens the phone registration dialog", make<TuPhoneRepairButton>()},
        {"TuResolutionButton", "drops the resolution list down", make<TuResolutionButton>()},
        {"Tu360Btton", "unpacks and starts the 360 first-aid tool", make<Tu360Btton>()},
        {"TuQQBtton", "signs in with QQ, where the build enables it", make<TuQQBtton>()},
        {"TuWeiXinBtton", "signs in with WeChat, where the build enables it",
         make<TuWeiXinBtton>()},
        {"TuURLButton", "opens its URL in the player's browser", make<TuURLButton>()},
        {"TCheckImageButton", "a check box drawn with two pictures (150 by 35 pixels at first)",
         make<TCheckImageButton>()},
        {"TLoginExchange",
         "switches between password sign-in (checked) and SMS-code sign-in (unchecked)",
         make<TLoginExchange>()},
        {"TuEdit", "a text box with a help text", make<TuEdit>()},
        {"TuIDEdit", "the account box (help text \"用户名/邮箱/手机号\")", make<TuIDEdit>()},
        {"TuPWEdit", "the password box (help text \"请输入密码\")", make<TuPWEdit>()},
        {"TuLable", "a text; dragging it moves the window", make<TuLable>()},
        {"TuInfLable", "the status line (black background); dragging it moves the window",
         make<TuInfLable>()},
        {"TuImage", "a picture; dragging it moves the window", make<TuImage>()},
        {"TuTreeView", "the server tree: groups and servers from the catalogue",
         make<TuTreeView>()},
        {"TuServerCombobox", "a drop-down list", make<TuServerCombobox>()},
        {"TuResolutionCombobox", "the game resolution list", make<TuResolutionCombobox>()},
        {"TuCurProgressBar", "the progress of the current file", make<TuCurProgressBar>()},
        {"TuAllProgressBar", "the progress of the whole update", make<TuAllProgressBar>()},
        {"TuPhoneBtn", "sends the SMS code and counts down", make<TuPhoneBtn>()},
        {"TuWebBrowser", "the operator's page from the catalogue", make<TuWebBrowser>()},
    };
    return classes;
}

// The name must match exactly, including case and the odd spellings: "TuStartBtton" creates a
// button, while "TuStartButton" gives nullptr. Callers have to handle that null. By Qt's rules a
// parent widget deletes its children, so a control made with a null parent is left to the caller
// to delete.
SkinControl* createControl(const QByteArray& className, QWidget* parent) {
    for (const ControlClass& control : controlClasses())
        if (control.name == className)
            return control.create(parent);
    return nullptr;
}

} // namespace ui
