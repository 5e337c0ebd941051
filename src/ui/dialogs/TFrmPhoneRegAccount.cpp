/*
 * Registers an account from a phone number, a code sent to that phone and a chosen password. The
 * send button asks m_operations for the code and, if that succeeds, locks itself while a
 * one-second timer counts down to a stored deadline. The OK button checks the input, hands it to
 * m_operations and closes the dialog only on success.
 */
#include "ui/dialogs/TFrmPhoneRegAccount.h"

#include "os/TickCount.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

TFrmPhoneRegAccount::TFrmPhoneRegAccount(IAccountOperations& operations,
                                         runlog::IPromptSink& prompts, QWidget* parent)
    : LauncherDialog(prompts, parent), m_operations(operations) {
    setObjectName(QStringLiteral("TFrmPhoneRegAccount"));
    setWindowTitle(QStringLiteral("手机账号注册"));

    auto* frame = new QGroupBox(QStringLiteral("注册账号"), this);
    auto* form = new QFormLayout(frame);
    // The phone number's row carries the send button.
    edID = new QLineEdit(frame);
    edID->setObjectName(QStringLiteral("edID"));
    edID->setMaxLength(20);
    m_firstField = edID;
    btnSend = new QPushButton(QStringLiteral("发送"), frame);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    // Push buttons in a dialog are auto-default, so without this Enter in a field could send a
    // code instead of confirming.
    btnSend->setAutoDefault(false);
    m_sendHint = btnSend->text();
    auto* phoneRow = new QHBoxLayout;
    phoneRow->addWidget(edID);
    phoneRow->addWidget(btnSend);
    form->addRow(QStringLiteral("手机号"), phoneRow);
    edPwd = addField(*form, "edPwd", QStringLiteral("验证码"), 10);
    EditPasswd = addField(*form, "EditPasswd", QStringLiteral("设置密码"), 32, true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    QPushButton* ok = addButtons(*layout, QStringLiteral("确定")).first;

    m_countdown.setInterval(1000);
    connect(&m_countdown, &QTimer::timeout, this, &TFrmPhoneRegAccount::countdownTick);
    connect(btnSend, &QPushButton::clicked, this, &TFrmPhoneRegAccount::sendClicked);
    connect(ok, &QPushButton::clicked, this, &TFrmPhoneRegAccount::okClicked);
}

void TFrmPhoneRegAccount::sendClicked() {
    // On failure the button stays enabled and no countdown starts, so the player can try again at
    // once.
    if (!m_operations.PhoneCodeParam(1, edID->text()))
        return;
    m_countdown.start();
    btnSend->setEnabled(false);
    btnSend->setText(QStringLiteral("60"));
    m_phoneRegTickCount = os::tickCount() + static_cast<quint32>(countdownMs);
}

void TFrmPhoneRegAccount::countdownTick() {
    // The signed difference stays right when the 32-bit tick count wraps: sent at 4294960000, the
    // deadline is 52704, and at tick 4294961000 this still gives 59000, shown as 59. It needs
    // countdownMs below 2^31.
    const qint32 left = static_cast<qint32>(m_phoneRegTickCount - os::tickCount());
    btnSend->setText(QStringLiteral("%1秒后").arg(std::max(left, 0) / 1000));
    if (left <= 0) {
        btnSend->setEnabled(true);
        btnSend->setText(m_sendHint);
        m_countdown.stop();
    }
}

void TFrmPhoneRegAccount::okClicked() {
    if (const InputCheck refusal = checkPhoneRegistration(edID->text(), edPwd->text())) {
        refuse(*refusal);
        return;
    }
    if (m_operations.PhoneRegAccountParam(edID->text(), edPwd->text(), {}, EditPasswd->text(), {},
                                          {}))
        accept();
}

} // namespace ui
