#pragma once

#include "catalogue/CatalogueView.h"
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

// The operator's page: an embedded web view where the build has Qt
// WebEngine, else the address as a link that opens in the player's browser.
// Until the page is opened it shows the address.
class TuWebBrowser : public QWidget, public SkinControl, public catalogue::IWebPage {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuWebBrowser(QWidget* parent = nullptr);
    ~TuWebBrowser() override;

    const QString& OpenUrl() const { return m_url; }
    void setOpenUrl(const QString& url);

    // IWebPage: no script dialogs, no new windows, then the skin's address.
    QString address() const override { return m_url; }
    void openSilently() override;
    // Whether the page shows in an embedded web view.
    static bool embedsPages();
    QWidget* view() const { return m_view; }

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showView(QWidget* view);

    QString m_url;
    QWidget* m_view = nullptr; // owned as a child
};

} // namespace ui
