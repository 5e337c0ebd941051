/*
 * Collects a real name and an identity card number and passes them to m_operations when confirmed.
 * Success closes the dialog and tells the player to sign in again; failure leaves it open with the
 * entries kept. Destroying the dialog clears the shared sign-in state.
 */
#include "ui/dialogs/TFrmRealName.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

TFrmRealName::TFrmRealName(IAccountOperations& operations, runlog::IPromptSink& prompts,
                           platform::SignInState& signIn, QWidget* parent)
    : LauncherDialog(prompts, parent), m_operations(operations), m_signIn(signIn) {
    setObjectName(QStringLiteral("TFrmRealName"));
    setWindowTitle(QStringLiteral("实名认证"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* notice =
        new QLabel(QStringLiteral("按文化部《网络游戏管理暂行办法》要求，网络游戏用户需进行"
                                  "实名认证，请先进行实名认证再进入游戏。"),
                   this);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: grey"));
    layout->addWidget(notice);
    auto* form = new QFormLayout;
    editCardName = addField(*form, "editCardName", QStringLiteral("真实姓名:"));
    EditCardId = addField(*form, "EditCardId", QStringLiteral("身份证号:"));
    layout->addLayout(form);
    QPushButton* ok = addButtons(*layout, QStringLiteral("确认")).first;
    connect(ok, &QPushButton::clicked, this, &TFrmRealName::confirmClicked);
}

// Runs however the dialog ended, cancelled or confirmed. The ids stay set while the dialog is
// merely closed, and m_signIn must outlive it.
TFrmRealName::~TFrmRealName() {
    m_signIn.UserId.clear();
    m_signIn.SmallId.clear();
}

void TFrmRealName::confirmClicked() {
    if (!m_operations.RealNameParam(editCardName->text(), EditCardId->text()))
        return;
    // Accepted before the notice, so the dialog already has its result when the message goes out.
    accept();
    inform(QStringLiteral("已完成认证！请重新登录进入游戏"), QStringLiteral("实名认证成功"));
}

} // namespace ui
