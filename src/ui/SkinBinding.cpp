/*
 * Walks the controls of a loaded skin once, resets each kind it knows and hands the ones the
 * launcher works with to the target. Single controls are bound as they are met; progress bars,
 * edits and the login exchange are collected and bound after the loop, the exchange last, when the
 * target already has the edits.
 */
#include "ui/SkinBinding.h"

#include "runlog/RunLog.h"
#include "ui/CheckImageButton.h"
#include "ui/Edits.h"
#include "ui/Labels.h"
#include "ui/Lists.h"
#include "ui/OtherControls.h"
#include "ui/URLButton.h"
#include "ui/WebBrowser.h"

namespace ui {

void bindSkin(TMainForm& mainForm, ISkinBindingTarget& target) {
    // With several controls of a kind the last one wins. Bars and edits are handed over even when
    // null, so the target has to cope with a skin that lacks them.
    TuProgressBar* current = nullptr;
    TuProgressBar* overall = nullptr;
    TuIDEdit* account = nullptr;
    TuPWEdit* password = nullptr;
    TLoginExchange* exchange = nullptr;
    for (SkinControl* control : mainForm.controls()) {
        QWidget* w = control->widget();
        if (auto* browser = qobject_cast<TuWebBrowser*>(w)) {
            target.bindWebBrowser(browser);
        } else if (auto* link = qobject_cast<TuURLButton*>(w)) {
            // Indexed by the numeric value of LinkKind, so the entries must follow the order of
            // the enum.
            static const char* const kLines[] = {nullptr, "sHomePage (%1)", "sPayPage (%1)",
                                                 "sContactPage (%1)"};
            if (link->URLKind != LinkKind::Custom) {
                target.bindPageAddress(link->URLKind, link->URL);
                runlog::WriteLog(
                    QString::fromLatin1(kLines[static_cast<int>(link->URLKind)]).arg(link->URL));
            }
        } else if (auto* bar = qobject_cast<TuProgressBar*>(w)) {
            // TuProgressBar draws this empty range as an empty bar. Any bar that is not a
            // TuCurProgressBar counts as the overall one.
            bar->setRange(0, 0);
            bar->setValue(0);
            (qobject_cast<TuCurProgressBar*>(w) ? current : overall) = bar;
        } else if (auto* label = qobject_cast<TuInfLable*>(w)) {
            // The status panel finds the labels itself and writes to every one.
            label->clear();
        } else if (auto* tree = qobject_cast<TuTreeView*>(w)) {
            // Emptied before the hand-over, so nodes the target adds while binding are kept.
            tree->clear();
            target.bindTreeView(tree);
        } else if (auto* resolution = qobject_cast<TuResolutionCombobox*>(w)) {
            // Tested before its base class TuServerCombobox, whose branch would otherwise take it
            // and leave it unbound.
            resolution->QComboBox::clear();
            target.bindResolutionCombobox(resolution);
        } else if (auto* servers = qobject_cast<TuServerCombobox*>(w)) {
            // The launcher puts no servers into this list; the tree is the server choice.
            servers->clear();
        } else if (auto* id = qobject_cast<TuIDEdit*>(w)) {
            runlog::WriteLog(QStringLiteral("绑定账号输入框事件"));
            account = id;
        } else if (auto* pw = qobject_cast<TuPWEdit*>(w)) {
            runlog::WriteLog(QStringLiteral("绑定密码输入框事件"));
            password = pw;
        } else if (auto* phone = qobject_cast<TuPhoneBtn*>(w)) {
            // Replaces a tooltip set by the skin's Hint property.
            phone->setToolTip(phone->text());
            target.bindPhoneBtn(phone);
        } else if (auto* login = qobject_cast<TLoginExchange*>(w)) {
            exchange = login;
        }
    }
    target.bindProgressBars(current, overall);
    target.bindEdits(account, password);
    if (exchange)
        target.bindLoginExchange(exchange);
}

} // namespace ui
