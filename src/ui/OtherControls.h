#pragma once

#include "platform/AccountServices.h"
#include "ui/SkinControl.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace ui {

// The progress of the current item and of the whole run.
class TuProgressBar : public QProgressBar, public SkinControl {
    Q_OBJECT
public:
    explicit TuProgressBar(QWidget* parent = nullptr);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
};

class TuCurProgressBar : public TuProgressBar {
public:
    using TuProgressBar::TuProgressBar;
};

class TuAllProgressBar : public TuProgressBar {
public:
    using TuProgressBar::TuProgressBar;
};

// The SMS-code button; its hint keeps the normal caption during a countdown.
class TuPhoneBtn : public QPushButton, public SkinControl, public platform::IPhoneButton {
    Q_OBJECT
public:
    explicit TuPhoneBtn(QWidget* parent = nullptr);

    void setEnabled(bool enabled) override { QPushButton::setEnabled(enabled); }
    void setCaption(const QString& caption) override { setText(caption); }
    QString hint() const override { return toolTip(); }

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
};

// The operator's page. Without an embedded web engine it shows the address
// as a link that opens in the player's browser.
class TuWebBrowser : public QLabel, public SkinControl {
    Q_OBJECT
public:
    explicit TuWebBrowser(QWidget* parent = nullptr);
    const QString& OpenUrl() const { return m_url; }
    void setOpenUrl(const QString& url);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;

private:
    QString m_url;
};

} // namespace ui
