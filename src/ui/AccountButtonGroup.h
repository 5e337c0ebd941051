#pragma once

#include "gate/AccountControls.h"
#include "ui/ImageButton.h"
#include "ui/MainForm.h"

#include <QList>
#include <QPointer>
#include <optional>

namespace ui {

// The buttons whose enabled state the gate and the running requests decide:
// start, register, password change and recovery, QQ and WeChat sign-in.
enum class AccountButtonKind { Account, QQ, WeChat };
std::optional<AccountButtonKind> accountButtonKind(const QWidget* widget);

// The main window's account buttons, and the only writer of their enabled
// state: disabled until the gate allows them, and all held disabled while a
// request runs, after which they return to what the gate state says.
class AccountButtonGroup : public gate::IAccountButtons {
public:
    explicit AccountButtonGroup(TMainForm& mainForm);

    bool setAccountButtonsEnabled(bool enabled, bool includeQQ, bool includeWeChat) override;

    void beginRequest();
    void endRequest();
    bool requestRunning() const { return m_requests > 0; }

private:
    struct Button {
        QPointer<TuImageButton> widget;
        AccountButtonKind kind;
        bool gateEnabled = false;
    };
    void apply();

    QList<Button> m_buttons;
    int m_requests = 0;
};

} // namespace ui
