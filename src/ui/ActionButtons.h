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
    bool disablesWhileRunning() const override;
};

class TuCloseButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuMinimizeButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuConfigButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuRegisterButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuChangePassButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuGetBackPassButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuRepairButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuPhoneRepairButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuResolutionButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class Tu360Btton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuQQBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

class TuWeiXinBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;

protected:
    void action() override;
    bool disablesWhileRunning() const override;
};

} // namespace ui
