#pragma once

#include "ui/MainForm.h"
#include "ui/URLButton.h"

namespace ui {

class TuTreeView;
class TuResolutionCombobox;
class TuProgressBar;
class TuWebBrowser;
class TuIDEdit;
class TuPWEdit;
class TuPhoneBtn;
class TLoginExchange;

// The controller's side of binding a loaded skin: what it keeps of the controls.
class ISkinBindingTarget {
public:
    virtual ~ISkinBindingTarget() = default;
    virtual void bindWebBrowser(TuWebBrowser* browser) = 0;
    // The addresses of link buttons that open a named page.
    virtual void bindPageAddress(LinkKind kind, const QString& url) = 0;
    virtual void bindProgressBars(TuProgressBar* current, TuProgressBar* overall) = 0;
    virtual void bindTreeView(TuTreeView* tree) = 0;
    virtual void bindResolutionCombobox(TuResolutionCombobox* combobox) = 0;
    virtual void bindEdits(TuIDEdit* account, TuPWEdit* password) = 0;
    virtual void bindPhoneBtn(TuPhoneBtn* button) = 0;
    // Runs SetLoginPasswd once.
    virtual void bindLoginExchange(TLoginExchange* exchange) = 0;
};

// Binds every control of the main window in turn: bars emptied, the status label
// cleared, lists emptied, the phone button's caption kept in its hint; the
// target learns of the controls it works with.
void bindSkin(TMainForm& mainForm, ISkinBindingTarget& target);

} // namespace ui
