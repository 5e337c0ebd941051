/*
 * Gives each skin action a button class of its own, differing from TuImageButton in little more
 * than action(). The inherited constructor lets the control registry create them all alike from a
 * parent widget. Separate classes with Q_OBJECT also matter to accountButtonKind, which tells the
 * account buttons apart by qobject_cast.
 */
#pragma once

#include "ui/ImageButton.h"

namespace ui {

// The skin's action buttons; each click runs its own action.
class TuStartBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuCloseButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuMinimizeButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuConfigButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuRegisterButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuChangePassButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuGetBackPassButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

// Has no account button kind, so neither the gate nor a running request changes its enabled state.
class TuRepairButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuPhoneRepairButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuResolutionButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class Tu360Btton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    // Makes clickedByPlayer disable the button around action(), so a click that arrives during the
    // start cannot begin a second one.
    bool disablesWhileRunning() const override { return true; }
};

// Forms a kind of its own, so a gate call with includeQQ false leaves its stored gate flag as it
// was.
class TuQQBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

class TuWeiXinBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
};

} // namespace ui
