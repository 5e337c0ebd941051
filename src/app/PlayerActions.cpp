/*
 * Carries out the player's actions by passing them to the sign-in, account, download and dialog
 * objects it was given. Actions that talk to a service mostly go through runRequest(), which
 * shares one running flag among them and brackets each with the account buttons' beginRequest()
 * and endRequest(). Operations that report success use requestSucceeded() on top of it. The Show
 * operations do nothing until setDialogs() has supplied the dialogs, and button handling is
 * skipped until setAccountButtons() has been called.
 */
#include "app/PlayerActions.h"

#include "app/SkinControls.h"
#include "app/StartupSequence.h"
#include "platform/SignInState.h"
#include "runlog/RunLog.h"
#include "ui/AccountButtonGroup.h"
#include "ui/Lists.h"
#include "ui/OtherControls.h"
#include "ui/dialogs/LauncherDialogs.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QUrl>

namespace app {

using runlog::WriteLog;

// The dependencies are references, so the objects behind them must outlive this one. Both
// callbacks are called without a check for emptiness and must therefore be set.
PlayerActions::PlayerActions(Dependencies dependencies, std::function<bool()> closing,
                             std::function<void()> endLauncher)
    : m_deps(dependencies), m_closing(std::move(closing)), m_endLauncher(std::move(endLauncher)) {}

// Runs the request synchronously, so the flag covers its whole duration, including any nested
// event loop in which another button press could arrive. While the launcher is closing, a request
// is dropped without a log line; one that meets a running request is logged under its name.
void PlayerActions::runRequest(const char* name, const std::function<void()>& request) {
    if (m_closing())
        return;
    if (m_requestRunning) {
        WriteLog(QStringLiteral("%1: 上一个请求尚未结束").arg(QLatin1String(name)));
        return;
    }
    m_requestRunning = true;
    if (m_buttons)
        m_buttons->beginRequest();
    request();
    if (m_buttons)
        m_buttons->endRequest();
    m_requestRunning = false;
}

// The result starts as false and is set only if the request really runs, so a dropped request
// reads as a failed one. Capturing by reference works because runRequest() finishes with the
// lambda before it returns.
bool PlayerActions::requestSucceeded(const char* name, const std::function<bool()>& request) {
    bool succeeded = false;
    runRequest(name, [&] { succeeded = request(); });
    return succeeded;
}

void PlayerActions::StartGame() {
    runRequest("StartGame", [this] { m_deps.gameStart.StartGame(); });
}

// Closes the gate socket, if connected, before the callback that ends the launcher. It does not go
// through runRequest(), so a running request cannot block it.
void PlayerActions::CloseApp() {
    WriteLog(QStringLiteral("CloseApp"));
    if (m_deps.gate.connected())
        m_deps.gate.socket().Close();
    m_endLauncher();
}

void PlayerActions::showIdentityDialog() {
    if (m_dialogs)
        m_dialogs->ShowRealName();
}

void PlayerActions::ShowNewAccount() {
    if (m_dialogs)
        m_dialogs->ShowNewAccount();
}

// Answers 0 while no dialogs are set, otherwise whatever the dialog returns.
int PlayerActions::ShowChangePassword() {
    return m_dialogs ? m_dialogs->ShowChangePassword() : 0;
}

int PlayerActions::ShowGetBackPassword() {
    return m_dialogs ? m_dialogs->ShowGetBackPassword() : 0;
}

void PlayerActions::OpenURL(const QString& url) {
    WriteLog(QStringLiteral("OpenURL ") + url);
    // QDesktopServices hands an address to whichever program handles its scheme, so anything that
    // isWebAddress() does not accept stops here.
    if (!platform::isWebAddress(url)) {
        WriteLog(QStringLiteral("OpenURL 拒绝非网页地址"));
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

void PlayerActions::ShowSettings() {
    // Settings are saved only when the dialog reports a true result; otherwise nothing is written.
    if (m_dialogs && m_dialogs->ShowSettings())
        m_deps.local.SaveSettings();
}

// The checks run from silent to spoken: no game folder or a running package job ends the call
// without a word, a missing download address brings a warning, and only then is the player asked.
void PlayerActions::OpenDownload() {
    // A repair needs the game folder, which the start-up check resolves.
    if (!m_deps.startup.gameFolder() || m_deps.packages.isRunning())
        return;
    if (m_deps.serverInfo.Modinfo().WinUrl().isEmpty()) {
        m_deps.prompts.MessageBox(
            QStringLiteral("暂时无法修复：还没有取得游戏客户端的下载地址，请稍后再试。"),
            QStringLiteral("提示"), runlog::PromptIcon::Warning);
        return;
    }
    // Any answer but Yes stops the repair, including the No that the prompt object gives by itself
    // when it is silenced or the same question is already open.
    if (m_deps.prompts.MessageBox(
            QStringLiteral("修复将重新下载并解压完整的游戏客户端，是否继续？"),
            QStringLiteral("提示"), runlog::PromptIcon::Question,
            runlog::PromptButtons::YesNo) != runlog::PromptAnswer::Yes)
        return;
    m_deps.packages.OpenRepair();
}

// Toggles the list: a second call while it is visible closes it again.
void PlayerActions::DropResolutionList() {
    ui::TuResolutionCombobox* combobox = m_deps.controls.resolutionCombobox();
    if (!combobox)
        return;
    if (combobox->view()->isVisible())
        combobox->hidePopup();
    else
        combobox->showPopup();
}

void PlayerActions::ShowPhoneRegister() {
    if (m_dialogs)
        m_dialogs->ShowPhoneRegister();
}

void PlayerActions::SetLoginPasswd() {
    // The callback looks the button up when it is called, not when it is created, so a skin
    // without a phone button, or one whose button is gone by then, is simply skipped.
    m_deps.signIn.SetLoginPasswd(m_deps.controls.passwordSignInChosen(), [this](bool show) {
        if (ui::TuPhoneBtn* button = m_deps.controls.phoneButton())
            button->setVisible(show);
    });
}

void PlayerActions::LoginQueryQQandWXUrl(int kind) {
    runRequest("LoginQueryQQandWXUrl",
               [this, kind] { m_deps.thirdLogin.LoginQueryQQandWXUrl(kind); });
}

// Goes straight to the downloader without claiming the request flag.
void PlayerActions::Start360() {
    m_deps.packages.OpenDown(true);
}

// The account text is read when the request runs; it is empty if the skin has no account field.
void PlayerActions::sendPhoneCode() {
    runRequest("PhoneLbMouseDown",
               [this] { m_deps.accountServices.PhoneLbMouseDown(m_deps.controls.accountText()); });
}

bool PlayerActions::RegisterAccount(const QString& account, const QString& password,
                                    const QString& truename, const QString& idCard,
                                    const QString& question, const QString& answer) {
    return requestSucceeded("RegisterAccount", [&] {
        return m_deps.accountServices.RegisterAccount(account, password, truename, idCard, question,
                                                      answer);
    });
}

bool PlayerActions::PhoneCodeParam(int nType, const QString& PhoneNumber) {
    return requestSucceeded("PhoneCodeParam", [&] {
        return m_deps.accountServices.PhoneCodeParam(nType, PhoneNumber);
    });
}

bool PlayerActions::PhoneRegAccountParam(const QString& sId, const QString& sCode,
                                         const QString& sUserName, const QString& sPasswd2,
                                         const QString& truename, const QString& id_card) {
    return requestSucceeded("PhoneRegAccountParam", [&] {
        return m_deps.accountServices.PhoneRegAccountParam(sId, sCode, sUserName, sPasswd2,
                                                           truename, id_card);
    });
}

bool PlayerActions::ChangePasswdParam(const QString& sAccount, const QString& sPasswd1,
                                      const QString& sPasswd2, const QString& sCode) {
    return requestSucceeded("ChangePasswdParam", [&] {
        return m_deps.accountServices.ChangePasswdParam(sAccount, sPasswd1, sPasswd2, sCode);
    });
}

bool PlayerActions::RealNameParam(const QString& CardName, const QString& CardId) {
    // Calling bind() directly matters while a request runs: runRequest() would refuse the nested
    // call, and the player's identity data would never be sent.
    const auto bind = [&] { return m_deps.accountServices.RealNameParam(CardName, CardId); };
    // The modal identity dialog of a sign-in belongs to that sign-in's request.
    return m_requestRunning ? bind() : requestSucceeded("RealNameParam", bind);
}

void PlayerActions::RecoverPassword() {
    // The gate defines no recovery request: customer service recovers passwords.
    const QString& contact = m_deps.controls.contactPage();
    // The same test that OpenURL() applies, so the message promises a page only when OpenURL()
    // will accept the address.
    const bool contactPage = platform::isWebAddress(contact);
    WriteLog(QStringLiteral("找回密码: 由客服处理"));
    m_deps.prompts.MessageBox(contactPage
                                  ? QStringLiteral("密码需由客服找回，即将为您打开客服页面。")
                                  : QStringLiteral("密码需由客服找回，请联系游戏客服。"),
                              QStringLiteral("找回密码"), runlog::PromptIcon::Information);
    if (contactPage)
        OpenURL(contact);
}

} // namespace app
