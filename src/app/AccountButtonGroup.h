#pragma once

#include "gate/GateLink.h"

#include <QList>
#include <QPointer>

namespace ui {
class TMainForm;
class TuImageButton;
} // namespace ui

namespace app {

// The main window's account buttons. The gate state decides whether they may
// be used; while a request runs they are all held disabled, and afterwards
// they return to what the gate state says.
class AccountButtonGroup : public gate::IAccountButtons {
public:
    explicit AccountButtonGroup(ui::TMainForm& mainForm);

    bool setAccountButtonsEnabled(bool enabled, bool includeQQ, bool includeWeChat) override;

    void beginRequest();
    void endRequest();
    bool requestRunning() const { return m_requests > 0; }

private:
    struct Button {
        QPointer<ui::TuImageButton> widget;
        enum Kind { Account, QQ, WeChat } kind;
        bool gateEnabled = false;
    };
    void apply();

    QList<Button> m_buttons;
    int m_requests = 0;
};

} // namespace app
