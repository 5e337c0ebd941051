#pragma once

#include "platform/AccountServices.h"
#include "ui/SkinControl.h"

#include <QProgressBar>
#include <QPushButton>

namespace ui {

// The progress of the current item and of the whole run.
class TuProgressBar : public QProgressBar, public SkinControl {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuProgressBar(QWidget* parent = nullptr);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    // An empty range shows an empty bar, not a busy indicator.
    void paintEvent(QPaintEvent* event) override;
};

class TuCurProgressBar : public TuProgressBar {
    Q_OBJECT
public:
    using TuProgressBar::TuProgressBar;
};

class TuAllProgressBar : public TuProgressBar {
    Q_OBJECT
public:
    using TuProgressBar::TuProgressBar;
};

// The SMS-code button; its hint keeps the normal caption during a countdown.
class TuPhoneBtn : public QPushButton, public SkinControl, public platform::IPhoneButton {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuPhoneBtn(QWidget* parent = nullptr);

    void setEnabled(bool enabled) override { QPushButton::setEnabled(enabled); }
    void setCaption(const QString& caption) override { setText(caption); }
    QString hint() const override { return toolTip(); }

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
};

} // namespace ui
