// The dialogs as a player uses them, their requests reaching the fake account
// platform over loopback.
#include "config/BuildSettings.h"
#include "net/HttpClient.h"
#include "os/RegistryRecord.h"
#include "peers/FakeAccountPlatform.h"
#include "platform/AccountServices.h"
#include "platform/PlatformClient.h"
#include "support/RecordingPrinter.h"
#include "support/RecordingPrompts.h"
#include "support/Wait.h"
#include "ui/dialogs/LauncherDialogs.h"
#include "ui/dialogs/ResolutionChoices.h"
#include "ui/dialogs/TFrmRealName.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Prompt = testsupport::RecordingPrompts::Prompt;

// The controller's side of the dialogs' requests, without its guard.
struct ServiceOperations : ui::IAccountOperations {
    // Keeps a reference, so the services must outlive this object. The fixture arranges that by
    // declaring m_services before m_operations.
    explicit ServiceOperations(platform::AccountServices& services) : s(services) {}
    // Passes its arguments on in the same order and returns the service's own result, as the other
    // forwarding methods here do. The dialogs therefore run against the real AccountServices, and
    // what they send can be read back from the fake platform.
    bool RegisterAccount(const QString& account, const QString& password, const QString& truename,
                         const QString& idCard, const QString& question,
                         const QString& answer) override {
        return s.RegisterAccount(account, password, truename, idCard, question, answer);
    }
    bool PhoneCodeParam(int nType, const QString& phone) override {
        return s.PhoneCodeParam(nType, phone);
    }
    bool PhoneRegAccountParam(const QString& sId, const QString& sCode, const QString& sUserName,
                              const QString& sPasswd2, const QString& truename,
                              const QString& id_card) override {
        return s.PhoneRegAccountParam(sId, sCode, sUserName, sPasswd2, truename, id_card);
    }
    bool ChangePasswdParam(const QString& sAccount, const QString& sPasswd1,
                           const QString& sPasswd2, const QString& sCode) override {
        return s.ChangePasswdParam(sAccount, sPasswd1, sPasswd2, sCode);
    }
    bool RealNameParam(const QString& name, const QString& id) override {
        return s.RealNameParam(name, id);
    }
    // Sends nothing and just counts, so a test can tell whether the dialog asked for recovery and
    // how often.
    void RecoverPassword() override { ++recoveries; }
    platform::AccountServices& s;
    int recoveries = 0;
};

// Expects an image that was filled with white before painting and stops at the first pixel that
// differs. The comparison includes alpha, so a see-through pixel counts as drawn too. An image
// without pixels gives false.
bool drewOnBackground(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != QColor(Qt::white).rgb())
                return true;
    return false;
}

// The members are built in the order of their declarations, whatever the order in the
// constructor's list, and destroyed in reverse. m_settings, m_keys and m_dir come first because
// later members are built from them; m_dialogs comes last so that the dialogs go before the main
// window, the state and the services they were given. Keep that order when adding a member.
class DialogsTest : public ::testing::Test {
protected:
    DialogsTest()
        : m_local(m_dir.path() + QDir::separator(), QStringLiteral("dialogs"), m_keys),
          m_client(m_settings, m_state, m_prompts, m_http),
          m_services({m_client, m_state, m_exe, m_local, m_prompts}),
          m_registry(m_dir.filePath(QStringLiteral("registry.ini"))) {
        // Set before a dialog can send anything, so that requests go to the fake platform.
        m_client.setBaseUrl(m_platform.baseUrl());
        // A fixed place and size give the centring check a known target: the centre of this
        // rectangle is (599, 399).
        m_main.setGeometry(200, 150, 800, 500);
        // Must be set before the dialogs are built, because the channel is handed over among their
        // dependencies. The folder test sees it again as "GameClient7" and "Path7".
        m_exe.nGMChannel = 7;
        m_dialogs = std::make_unique<ui::LauncherDialogs>(ui::LauncherDialogs::Dependencies{
            m_main,
            m_operations,
            m_prompts,
            m_local,
            m_state,
            {m_dir.path(), m_exe.nGMChannel, m_registry, m_printer}});
    }

    // Looks a control up by type and object name, with line edits as the default type. A missing
    // one is reported by name and returned as null, because gtest's fatal assertions cannot be
    // used in a function that returns a value.
    template <typename T = QLineEdit> T* child(QWidget* dialog, const char* name) {
        T* found = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Changes the listed boxes and leaves the others as they were. Several tests rely on this to
    // correct one field and submit again.
    void fill(QWidget* dialog, std::initializer_list<std::pair<const char*, QString>> boxes) {
        for (const auto& [name, text] : boxes)
            child(dialog, name)->setText(text);
    }
    // click() runs the connected slots before it returns, so a test can check the outcome on the
    // next line. On a disabled button it does nothing.
    void press(QWidget* dialog, const char* button) { child<QPushButton>(dialog, button)->click(); }
    // Gives an empty Prompt when nothing was recorded, so a test that expects a message fails in
    // its comparison instead of reading past an empty list.
    Prompt lastPrompt() const {
        return m_prompts.prompts.isEmpty() ? Prompt{} : m_prompts.prompts.last();
    }

    const config::BuildSettings& m_settings = config::BuildSettings::compiledIn();
    const config::KeyRing m_keys{m_settings};
    QTemporaryDir m_dir;
    // Built with the sign key from the same settings the client uses, so both ends agree on it.
    peers::FakeAccountPlatform m_platform{m_settings.PlatformSignKey};
    localsettings::LocalSettings m_local;
    config::OperatorConfiguration m_exe;
    // Shared by the client, the services and the dialogs. Tests write it directly to get a
    // signed-in player without going through a sign-in.
    platform::SignInState m_state;
    testsupport::RecordingPrompts m_prompts;
    testsupport::RecordingPrinter m_printer;
    net::HttpClient m_http;
    platform::PlatformClient m_client;
    platform::AccountServices m_services;
    ServiceOperations m_operations{m_services};
    os::RegistryRecord m_registry;
    QWidget m_main;
    std::unique_ptr<ui::LauncherDialogs> m_dialogs;
};

} // namespace

TEST_F(DialogsTest, EachDialogOpensWithTheFocusInItsFirstField) {
    const struct {
        QWidget* dialog;
        const char* first;
    } cases[] = {{m_dialogs->newAccount(), "edID"},
                 {m_dialogs->phoneRegister(), "edID"},
                 {m_dialogs->changePassword(), "edtID"},
                 {m_dialogs->getBackPassword(), "edtID"},
                 {m_dialogs->settings(), "chkWindow"}};
    for (const auto& c : cases) {
        c.dialog->show();
        // For a window, focusWidget() names the child that has the focus or would get it on
        // activation, so the check does not depend on the window system really activating the
        // dialog.
        EXPECT_EQ(c.dialog->focusWidget(), c.dialog->findChild<QWidget*>(QLatin1String(c.first)))
            << c.dialog->objectName().toStdString();
        c.dialog->hide();
    }
}

TEST_F(DialogsTest, RegistrationRefusesBadInputWithoutARequestAndRegistersGoodInput) {
    m_dialogs->ShowNewAccount();
    QWidget* dialog = m_dialogs->newAccount();
    ASSERT_TRUE(dialog->isVisible());
    // Centred over the main window (give or take the frame).
    EXPECT_LE((dialog->geometry().center() - m_main.geometry().center()).manhattanLength(), 4);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(child(dialog, "edPwd")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child(dialog, "edID")->maxLength(), 20);

    // Four characters, as many as the "abcd" accepted further down, so it is the kind of character
    // that is refused here and not the length.
    fill(dialog, {{"edID", QStringLiteral("玩家一号")},
                  {"edPwd", QStringLiteral("secret1")},
                  {"edPwd1", QStringLiteral("secret1")}});
    press(dialog, "sbOK");
    EXPECT_EQ(lastPrompt().text, QStringLiteral("账号不支持中文."));
    EXPECT_EQ(lastPrompt().icon, runlog::PromptIcon::Error);
    // The password boxes still hold "secret1", which leaves the account as the one thing wrong.
    // Three characters are refused and four are accepted below, so the limit lies between them.
    fill(dialog, {{"edID", QStringLiteral("abc")}});
    press(dialog, "sbOK");
    EXPECT_EQ(lastPrompt().text, QStringLiteral("账号长度必须大于4位！"));
    EXPECT_EQ(lastPrompt().caption, QStringLiteral("提示信息"));
    EXPECT_EQ(lastPrompt().icon, runlog::PromptIcon::None);
    // The refused field gets the focus back, ready to be corrected.
    EXPECT_EQ(dialog->focusWidget(), child(dialog, "edID"));
    // Covers both refusals above: neither of them reached the platform.
    EXPECT_EQ(m_platform.requestCount(QStringLiteral("/v1/reg")), 0);

    fill(dialog, {{"edID", QStringLiteral("abcd")}});
    press(dialog, "sbOK");
    EXPECT_EQ(lastPrompt().text, QStringLiteral("注册成功。"));
    EXPECT_FALSE(dialog->isVisible());
    const auto fields = m_platform.lastFields(QStringLiteral("/v1/reg"));
    EXPECT_EQ(fields.value(QStringLiteral("username")), QStringLiteral("abcd"));
    EXPECT_EQ(fields.value(QStringLiteral("ext.type")), QStringLiteral("1"));
    // Fatal, because the next line dereferences the account.
    ASSERT_TRUE(m_platform.account(QStringLiteral("abcd")));
    EXPECT_EQ(m_platform.account(QStringLiteral("abcd"))->password, QStringLiteral("secret1"));

    // It opens empty.
    m_dialogs->ShowNewAccount();
    EXPECT_TRUE(child(dialog, "edID")->text().isEmpty());
    EXPECT_TRUE(child(dialog, "edPwd1")->text().isEmpty());
}

TEST_F(DialogsTest, PhoneRegistrationSendsACodeCountsDownAndRegisters) {
    auto* dialog = m_dialogs->phoneRegister();
    // Shortens the countdown to 2.2 seconds so that the test can watch it end. It has to be set
    // before the send button is pressed. The button's first text is "60" all the same.
    dialog->countdownMs = 2200;
    m_dialogs->ShowPhoneRegister();
    auto* send = child<QPushButton>(dialog, "btnSend");
    fill(dialog, {{"edID", QStringLiteral("13800138000")}});
    send->click();
    EXPECT_EQ(
        m_platform.lastFields(QStringLiteral("/v1/phone_code")).value(QStringLiteral("ext.type")),
        QStringLiteral("1"));
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->text(), QStringLiteral("60"));
    // Waits for a later text than the first one, which shows that the countdown is ticking before
    // the dialog is hidden.
    EXPECT_TRUE(testsupport::waitUntil([&] { return send->text() == QStringLiteral("1秒后"); }));
    // It runs on while the dialog is hidden.
    dialog->hide();
    // Five seconds leave room for the whole 2.2-second countdown on a slow machine.
    EXPECT_TRUE(testsupport::waitUntil([&] { return send->isEnabled(); }, 5000));
    EXPECT_EQ(send->text(), QStringLiteral("发送"));
    EXPECT_FALSE(dialog->countdownRunning());

    m_dialogs->ShowPhoneRegister();
    EXPECT_EQ(child(dialog, "edID")->text(), QStringLiteral("13800138000")); // kept
    // The leading space is what makes the number invalid: the same digits without it are accepted
    // below.
    fill(dialog, {{"edID", QStringLiteral(" 13800138000")}, {"edPwd", QStringLiteral("1")}});
    press(dialog, "btnOK");
    EXPECT_EQ(lastPrompt().text, QStringLiteral("手机号必须是数字."));
    EXPECT_EQ(m_platform.requestCount(QStringLiteral("/v1/reg")), 0);

    // The code the platform recorded for this number when the send button was pressed above;
    // registration is tried with that one.
    const QString code = m_platform.smsCode(QStringLiteral("13800138000"));
    // In this dialog edPwd takes the code from the text message and EditPasswd the password the
    // player chooses, unlike the account dialog, where edPwd is the password.
    fill(dialog, {{"edID", QStringLiteral("13800138000")},
                  {"edPwd", code},
                  {"EditPasswd", QStringLiteral("a-longer-password")}});
    press(dialog, "btnOK");
    const auto fields = m_platform.lastFields(QStringLiteral("/v1/reg"));
    EXPECT_EQ(fields.value(QStringLiteral("phone")), QStringLiteral("13800138000"));
    // The request keeps the same split: "password" carries the code and "reg_pwd" the chosen
    // password.
    EXPECT_EQ(fields.value(QStringLiteral("password")), code);
    EXPECT_EQ(fields.value(QStringLiteral("reg_pwd")), QStringLiteral("a-longer-password"));
    EXPECT_EQ(lastPrompt().text, QStringLiteral("注册成功。"));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DialogsTest, AFailedPasswordChangeKeepsSubmitDisabledUntilTheDialogIsClosed) {
    // The account must exist with a known password, so that the first attempt fails for its wrong
    // old password and the second one can succeed.
    m_platform.addAccount({QStringLiteral("player"), QStringLiteral("old-pass")});
    auto* dialog = m_dialogs->changePassword();
    dialog->show();
    auto* submit = dialog->submitButton();
    fill(dialog, {{"edtID", QStringLiteral("player")},
                  {"edtOld", QStringLiteral("wrong")},
                  {"edtNew", QStringLiteral("new-pass")},
                  {"edtNew1", QStringLiteral("new-pass")}});
    submit->click();
    // The old password travels in the field "ext.code".
    EXPECT_EQ(
        m_platform.lastFields(QStringLiteral("/v1/edit_user")).value(QStringLiteral("ext.code")),
        QStringLiteral("wrong"));
    EXPECT_FALSE(submit->isEnabled());
    // Closing the dialog is what resets it: the button comes back and the old password is cleared,
    // so the boxes are filled again before the second attempt.
    dialog->reject();
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_TRUE(child(dialog, "edtOld")->text().isEmpty());

    dialog->show();
    fill(dialog, {{"edtID", QStringLiteral("player")},
                  {"edtOld", QStringLiteral("old-pass")},
                  {"edtNew", QStringLiteral("new-pass")},
                  {"edtNew1", QStringLiteral("new-pass")}});
    submit->click();
    EXPECT_EQ(lastPrompt().text, QStringLiteral("密码修改成功"));
    EXPECT_EQ(lastPrompt().icon, runlog::PromptIcon::Information);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(m_platform.account(QStringLiteral("player"))->password, QStringLiteral("new-pass"));
}

TEST_F(DialogsTest, RecoveryIsAskedForOnceEveryFieldIsFilledAndTheDialogStaysUsable) {
    auto* dialog = m_dialogs->getBackPassword();
    dialog->show();
    // edA2 is left out on purpose. With the other fields filled, the message has to name the
    // second answer.
    fill(dialog, {{"edtID", QStringLiteral("player")},
                  {"edBtd", QStringLiteral("1990-01-01")},
                  {"edQ1", QStringLiteral("q1")},
                  {"edA1", QStringLiteral(" a1 ")},
                  {"edQ2", QStringLiteral("q2")},
                  {"edPwd", QStringLiteral("new-pass")}});
    press(dialog, "btnOK");
    EXPECT_EQ(lastPrompt().text, QStringLiteral("答案2不能为空"));
    EXPECT_EQ(m_operations.recoveries, 0);

    // Adding the one missing answer is enough, because the refusal left the other boxes filled.
    fill(dialog, {{"edA2", QStringLiteral("a2")}});
    press(dialog, "btnOK");
    EXPECT_EQ(m_operations.recoveries, 1);
    // No answer comes to wait for: the dialog stays usable.
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    // The gate's replies.
    m_dialogs->enableGetBackPasswordSubmit();
    // The button was already enabled, so this reply must leave it as it is.
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    m_dialogs->closeGetBackPassword();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(child(dialog, "edtID")->text().isEmpty());
}

TEST_F(DialogsTest, GateRepliesCloseAndReenableTheAccountDialogs) {
    m_dialogs->ShowNewAccount();
    // Disabled by hand, since no request is under way in this test; otherwise the re-enabling call
    // would have nothing to change.
    m_dialogs->newAccount()->okButton()->setEnabled(false);
    m_dialogs->enableNewAccountOk();
    EXPECT_TRUE(m_dialogs->newAccount()->okButton()->isEnabled());
    m_dialogs->closeNewAccount();
    EXPECT_FALSE(m_dialogs->newAccount()->isVisible());

    m_dialogs->changePassword()->show();
    m_dialogs->changePassword()->submitButton()->setEnabled(false);
    m_dialogs->enableChangePasswordSubmit();
    EXPECT_TRUE(m_dialogs->changePassword()->submitButton()->isEnabled());
    m_dialogs->closeChangePassword();
    EXPECT_FALSE(m_dialogs->changePassword()->isVisible());
}

TEST_F(DialogsTest, TheIdentityDialogSendsEvenEmptyFieldsAndEndsTheSignInWhenItGoes) {
    m_platform.addAccount({QStringLiteral("player"), QStringLiteral("pass")});
    m_state.UserId = QStringLiteral("u-player");
    m_state.ExtUid = QStringLiteral("u-player");
    m_state.SmallId = QStringLiteral("small-1");
    {
        // The inner scope sets the moment of destruction. The sign-in is still there after the
        // dialog has closed, at the last check inside the scope, and is gone once the dialog
        // object itself is destroyed.
        ui::TFrmRealName dialog(m_operations, m_prompts, m_state, &m_main);
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        dialog.show();
        press(&dialog, "btnOK");
        EXPECT_FALSE(dialog.isVisible());
        const auto fields = m_platform.lastFields(QStringLiteral("/v1/bind_name"));
        EXPECT_EQ(fields.value(QStringLiteral("truename")), QString());
        EXPECT_EQ(fields.value(QStringLiteral("id_card")), QString());
        EXPECT_EQ(fields.value(QStringLiteral("small_id")), QStringLiteral("small-1"));
        EXPECT_EQ(lastPrompt().text, QStringLiteral("已完成认证！请重新登录进入游戏"));
        EXPECT_EQ(lastPrompt().caption, QStringLiteral("实名认证成功"));
        EXPECT_EQ(m_state.UserId, QStringLiteral("u-player"));
    }
    EXPECT_TRUE(m_state.UserId.isEmpty());
    EXPECT_TRUE(m_state.SmallId.isEmpty());

    // Cancelled, it clears the sign-in too.
    m_state.UserId = QStringLiteral("u-player");
    // ShowRealName() does not return while its dialog is open, so the cancel is queued first and
    // runs inside the dialog's own event loop. Queued after the call, it would come too late.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    m_dialogs->ShowRealName();
    EXPECT_TRUE(m_state.UserId.isEmpty());
}

TEST_F(DialogsTest, SettingsLoadTheGameSettingsAndOnlyOkStoresThem) {
    // Given from large to small, yet index 0 of the box turns out to be 800x600 when it is
    // accepted below, so an index into this vector is not an index into the box.
    std::vector<os::DisplayMode> modes = {{1280, 1024}, {1024, 768}, {800, 600}};
    ui::TFrmSetting dialog(m_local, ui::resolutionItems(modes), m_prompts, &m_main);
    auto* sizes = child<QComboBox>(&dialog, "cbbScreenSize");
    EXPECT_EQ(sizes->count(), 3);
    m_local.FullScreen = true;
    m_local.WaitVBlank = false;
    m_local.Do3D = true;
    m_local.ScreenWidth = 1280;
    m_local.ScreenHeight = 1024;
    m_local.InterfaceStyle = 1;
    dialog.LoadConfig();
    // The box asks for a window while the setting says full screen, so the two are opposites:
    // FullScreen true shows as unchecked.
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkWindow")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkVBlank")->isChecked());
    EXPECT_EQ(sizes->currentText(), QStringLiteral("1280x1024"));
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkMainI")->isEnabled());

    child<QCheckBox>(&dialog, "chkWindow")->setChecked(true);
    child<QCheckBox>(&dialog, "chk3D")->setChecked(false);
    sizes->setCurrentIndex(0);
    // Each edit above differs from the stored value, so one that leaked through on cancelling
    // would show in the checks that follow.
    dialog.reject();
    EXPECT_TRUE(m_local.FullScreen);
    EXPECT_TRUE(m_local.Do3D);
    EXPECT_EQ(m_local.ScreenWidth, 1280);
    EXPECT_EQ(m_local.InterfaceStyle, 1);

    // The edits are made again so that the accept below does not depend on what the boxes hold
    // after a cancel.
    child<QCheckBox>(&dialog, "chkWindow")->setChecked(true);
    child<QCheckBox>(&dialog, "chk3D")->setChecked(false);
    sizes->setCurrentIndex(0);
    dialog.accept();
    EXPECT_FALSE(m_local.FullScreen);
    EXPECT_FALSE(m_local.Do3D);
    EXPECT_EQ(std::make_pair(m_local.ScreenWidth, m_local.ScreenHeight), std::make_pair(800, 600));
    // The style was 1 when the dialog loaded and chkMainI was disabled; accepting stores 0, while
    // the cancel before it left the 1 in place.
    EXPECT_EQ(m_local.InterfaceStyle, 0);

    // A size the display does not offer.
    m_local.ScreenWidth = 1366;
    m_local.ScreenHeight = 768;
    // Accepting left the box on index 0, 800x600. The expected 1024x768 therefore shows that
    // loading an unknown size picks an entry and does not just keep the old one.
    dialog.LoadConfig();
    EXPECT_EQ(sizes->currentText(), QStringLiteral("1024x768"));
}

TEST_F(DialogsTest, TheGameFolderLinkTurnsBlueUnderTheMouseAndOpensTheFolderDialog) {
    auto* dialog = m_dialogs->settings();
    dialog->show();
    auto* link = child<QLabel>(dialog, "LabHomePath");
    EXPECT_TRUE(link->font().underline());
    // Events are sent straight to the label, so the test needs no real pointer and does not move
    // one.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::black));

    bool folderDialogShown = false;
    // Queued before the click because the folder dialog holds up the call that opens it. The timer
    // fires in that dialog's event loop, notes that it is visible and closes it, which lets the
    // sendEvent() below return.
    QTimer::singleShot(0, [&] {
        folderDialogShown = m_dialogs->selPath()->isVisible();
        m_dialogs->selPath()->reject();
    });
    // A release names the left button as the one that changed, while the set of buttons still held
    // is already empty.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &release);
    EXPECT_TRUE(folderDialogShown);
}

TEST_F(DialogsTest, TheGameFolderChoiceIsRememberedForTheChannel) {
    auto* dialog = m_dialogs->selPath();
    const QString key = QStringLiteral("\\SOFTWARE\\ZEDodezo\\ExePath");
    // The recorded path uses native separators and ends in one, and the folder name carries the
    // fixture's channel 7.
    const QString expectedDefault =
        QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("GameClient7"))) + QDir::separator();
    dialog->show();
    press(dialog, "btnDefault");
    EXPECT_EQ(m_registry.read(key, QStringLiteral("Path7")), expectedDefault);
    // The choice also creates the folder; the test itself did not make it.
    EXPECT_TRUE(QDir(expectedDefault).exists());
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_FALSE(m_printer.lines.isEmpty());
    EXPECT_TRUE(m_printer.lines.last().text.contains(QStringLiteral("下次启动")));

    // A folder that cannot be written (below a file) is refused, the record unchanged.
    QFile blocker(m_dir.filePath(QStringLiteral("a-file")));
    // A plain file cannot contain a folder, so a path below it fails whatever rights the test runs
    // with.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // QString, not the deduced string builder that would outlive fileName()'s temporary.
    dialog->chooseFolder = [&]() -> QString {
        return blocker.fileName() + QStringLiteral("/games");
    };
    dialog->show();
    press(dialog, "btnCustom");
    EXPECT_EQ(lastPrompt().icon, runlog::PromptIcon::Error);
    // After a refusal the dialog stays open for another choice, which the next attempt uses
    // without showing it again.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(m_registry.read(key, QStringLiteral("Path7")), expectedDefault);

    const QString own = m_dir.filePath(QStringLiteral("my games"));
    QDir().mkpath(own);
    // Returns a copy of a QString that lives until the end of the test, so a deduced return type
    // is enough here.
    dialog->chooseFolder = [&] { return own; };
    press(dialog, "btnCustom");
    EXPECT_EQ(m_registry.read(key, QStringLiteral("Path7")),
              QDir::toNativeSeparators(own) + QDir::separator());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DialogsTest, RendersEachDialogAtPixelRatiosOneAndTwo) {
    // ARTIFACTS_DIR has to be defined by the build as a string literal.
    const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
    QDir().mkpath(artifacts);
    ui::TFrmRealName realName(m_operations, m_prompts, m_state, &m_main);
    const QList<QWidget*> dialogs = {m_dialogs->newAccount(),
                                     m_dialogs->phoneRegister(),
                                     m_dialogs->changePassword(),
                                     m_dialogs->getBackPassword(),
                                     &realName,
                                     m_dialogs->settings(),
                                     m_dialogs->selPath()};
    for (QWidget* dialog : dialogs) {
        // The dialogs have not been shown, so their layouts must settle the size before the image
        // is measured from it.
        dialog->adjustSize();
        for (const int ratio : {1, 2}) {
            // The image holds size times ratio pixels, and setting the ratio makes painting use
            // the dialog's own coordinates. A dialog of 300x200 at ratio 2 thus fills 600x400
            // pixels instead of one quarter of them.
            QImage image(dialog->size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            // Must come before render(): drewOnBackground() takes white for untouched, and a new
            // QImage has undefined contents.
            image.fill(Qt::white);
            dialog->render(&image);
            // The first arg() call fills both the folder and the name, the second one the ratio.
            // Object name and ratio together keep the pictures from overwriting one another.
            const QString path = QStringLiteral("%1/dialog-%2@%3x.png")
                                     .arg(artifacts, dialog->objectName())
                                     .arg(ratio);
            EXPECT_TRUE(image.save(path)) << path.toStdString();
            EXPECT_TRUE(drewOnBackground(image)) << path.toStdString();
        }
    }
}
