#pragma once

#include "ui/dialogs/AccountOperations.h"
#include "ui/dialogs/LauncherDialog.h"

#include <QTimer>

namespace ui {

// Registration of an account by phone number and SMS code.
class TFrmPhoneRegAccount : public LauncherDialog {
public:
    TFrmPhoneRegAccount(IAccountOperations& operations, runlog::IPromptSink& prompts,
                        QWidget* parent);

    // How long "发送" waits after a code was sent.
    int countdownMs = 60000;
    bool countdownRunning() const { return m_countdown.isActive(); }

private:
    void sendClicked();
    void okClicked();
    // One tick of the send button's countdown.
    void countdownTick();

    IAccountOperations& m_operations;
    QLineEdit* edID;
    QLineEdit* edPwd;
    QLineEdit* EditPasswd;
    QPushButton* btnSend;
    QString m_sendHint; // the send button's own caption, restored after the countdown
    QTimer m_countdown;
    quint32 m_phoneRegTickCount = 0;
};

} // namespace ui
