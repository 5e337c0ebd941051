/*
 * Drives the launcher controller through its public calls over a real window and checks what the
 * player would see: labels, bars, message boxes, dialogs and saved settings. The fixture gives
 * each test its own folder, window and controller and binds the skin's controls to the controller,
 * so a call such as Print shows up on the widgets that controls<T>() finds. Message boxes and the
 * settings dialog block the calling line, so tests set timers beforehand that inspect, answer or
 * close them from the nested event loop.
 */
#include "app/LauncherController.h"
#include "localsettings/LocalSettings.h"
#include "peers/FakeHttpServer.h"
#include "platform/SignInState.h"
#include "skin/ComponentText.h"
#include "ui/ActionButtons.h"
#include "ui/Edits.h"
#include "ui/Labels.h"
#include "ui/Lists.h"
#include "ui/MainForm.h"
#include "ui/OtherControls.h"
#include "ui/SkinBinding.h"
#include "ui/dialogs/LauncherDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const char* kSkin = R"(object F: TMainForm
  object Start: TuStartBtton
  end
  object Info1: TuInfLable
  end
  object Info2: TuInfLable
  end
  object Cur: TuCurProgressBar
  end
  object All: TuAllProgressBar
  end
  object Res: TuResolutionCombobox
  end
  object Id: TuIDEdit
  end
  object Pw: TuPWEdit
  end
end)";

// The controller over a window built from a small skin, in a folder of its
// own. The launcher file carries no configuration, so the catalogue cannot
// be read.
class ClientAppTest : public ::testing::Test {
protected:
    ClientAppTest() {
        QFile launcher(m_dir.filePath(QStringLiteral("launcher")));
        launcher.open(QIODevice::WriteOnly);
        launcher.write("not a packed launcher");
        launcher.close();
        m_app = std::make_unique<app::LauncherController>(config::BuildSettings::compiledIn(),
                                                          environment());
        const auto root = ui::componentFromText(QString::fromUtf8(kSkin), m_dir.path());
        // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns a value and cannot be
        // used in a constructor.
        EXPECT_TRUE(root) << (root ? "" : root.error().toStdString());
        m_form.LoadFromComponent(*root);
        m_app->setMainForm(&m_form);
        // Binding comes last, as it needs both the loaded form and the controller's controls.
        ui::bindSkin(m_form, m_app->controls());
    }

    // The test that rereads the saved settings repeats this folder, with its closing separator,
    // and this title, so a change here must be made there too.
    app::LauncherController::Environment environment() const {
        return {m_dir.filePath(QStringLiteral("launcher")), QStringLiteral("测试"),
                m_dir.path() + QDir::separator(), m_dir.filePath(QStringLiteral("desktop")),
                m_dir.filePath(QStringLiteral("registry.ini"))};
    }

    // The text of the message box `action` shows, which is then closed.
    static QString closedMessageBox(const std::function<void()>& action) {
        QString shown;
        QTimer poll; // until the box is on the screen, however long that takes
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                // Skips boxes that exist but are not on the screen yet, so the poll tries again at
                // the next tick.
                if (!box || !box->isVisible())
                    continue;
                // Read before close(), which lets the blocked action go on and may end the life of
                // the box.
                shown = box->text();
                // One call handles one box: once the first is found, the poll ends.
                poll.stop();
                box->close();
                return;
            }
        });
        // Started before action(), because the box keeps action() from returning and only its
        // event loop can fire the timer meanwhile.
        poll.start(10);
        action();
        // Still empty if the action returned without a box on the screen.
        return shown;
    }

    // The form's widgets that are a T or derive from it, in the order of the form's controls. The
    // list is empty if there are none, so value(0) then gives a null pointer.
    template <typename T> QList<T*> controls() {
        QList<T*> found;
        for (ui::SkinControl* control : m_form.controls())
            if (auto* widget = dynamic_cast<T*>(control->widget()))
                found.append(widget);
        return found;
    }

    // Members are destroyed in reverse order: the controller goes first, while the form it was
    // given still exists, and the folder goes last, so the settings saved by the departing
    // controller still have a place to go.
    QTemporaryDir m_dir;
    ui::TMainForm m_form;
    std::unique_ptr<app::LauncherController> m_app;
};

} // namespace

TEST_F(ClientAppTest, PrintShowsTheLineOnEveryStatusLabelInTheColourOfItsType) {
    const struct {
        runlog::MessageKind type;
        QColor colour;
    } cases[] = {{runlog::MessageKind::Normal, QColor(0x00, 0xFF, 0x00)},
                 {runlog::MessageKind::Error, QColor(0xFF, 0x00, 0x00)},
                 {runlog::MessageKind::Warning, QColor(0xFF, 0xFF, 0x00)}};
    for (const auto& c : cases) {
        // The number of the type is part of the text, so each round prints a different line and a
        // label left over from the round before would fail.
        m_app->status().Print(QStringLiteral("状态 %1").arg(static_cast<int>(c.type)), c.type);
        const auto labels = controls<ui::TuInfLable>();
        // The skin has Info1 and Info2; without this check an empty list would pass the loop below
        // unnoticed.
        ASSERT_EQ(labels.size(), 2);
        for (ui::TuInfLable* label : labels) {
            EXPECT_EQ(label->text(), QStringLiteral("状态 %1").arg(static_cast<int>(c.type)));
            EXPECT_EQ(label->palette().color(QPalette::WindowText), c.colour);
        }
    }
}

TEST_F(ClientAppTest, TheStatusPanelShowsEveryJobsReportsOnTheBarsAndLabels) {
    app::StatusPanel& panel = m_app->status();
    ui::TuProgressBar* current = panel.currentBar();
    ui::TuProgressBar* overall = panel.overallBar();
    ASSERT_TRUE(current && overall);
    const auto bar = [](const ui::TuProgressBar* b) { return std::pair(b->value(), b->maximum()); };

    panel.stepsChanged(0, 10);
    EXPECT_EQ(bar(overall), std::pair(0, 10));
    panel.fileStarted(QStringLiteral("a.dll"));
    EXPECT_EQ(bar(current), std::pair(0, 100));
    // Sizes beyond 32 bits are shown in proportion.
    panel.fileProgressed(2'500'000'000LL, 5'000'000'000LL);
    EXPECT_LE(current->maximum(), INT_MAX);
    // Half of the 5,000,000,000 bytes have come, so twice the value must equal the maximum
    // whatever scale the panel picks to stay within INT_MAX.
    EXPECT_EQ(current->value() * 2, current->maximum());
    panel.fileProgressed(0, 500);
    // The last report was 0 of 500, so the full bar below must come from fileFinished() itself.
    panel.fileFinished();
    EXPECT_EQ(bar(current), std::pair(500, 500));
    panel.stepsChanged(1, 10);
    // A failed job leaves the bars where it stopped; a finished one fills them.
    panel.finished(base::Status::failure(QStringLiteral("gone.dll")));
    EXPECT_EQ(bar(overall), std::pair(1, 10));
    panel.finished(base::success());
    EXPECT_EQ(bar(overall), std::pair(10, 10));

    // A passing line without a kind keeps the colour the last status line set.
    panel.Print(QStringLiteral("更新失败"), runlog::MessageKind::Error);
    panel.progressText(QStringLiteral("正在检查"), std::nullopt);
    for (ui::TuInfLable* label : controls<ui::TuInfLable>()) {
        EXPECT_EQ(label->text(), QStringLiteral("正在检查"));
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
    }
}

TEST_F(ClientAppTest, AFailedCatalogueStillPreparesTheGameFolderAndTheResolutionList) {
    // Asked before the check as well, to show that the later false is the result of StartupCheck()
    // and not the starting state.
    EXPECT_TRUE(m_app->CheckVer());
    m_app->StartupCheck();
    EXPECT_FALSE(m_app->CheckVer());
    // The folder's name ends in the channel number, which is 0 here because the launcher file
    // carries no configuration.
    EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("GameClient0"))).exists());
    const auto boxes = controls<ui::TuResolutionCombobox>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->count(), localsettings::LocalSettings::resolutionList().size());
    EXPECT_EQ(boxes[0]->currentIndex(), localsettings::LocalSettings::kDefaultResolutionIndex);
}

TEST_F(ClientAppTest, RepairIsRefusedWithAMessageWithoutTheCatalogueAddress) {
    m_app->StartupCheck(); // the catalogue cannot be read: no package address
    const QString shown = closedMessageBox([&] { m_app->actions().OpenDownload(); });
    EXPECT_TRUE(shown.startsWith(QStringLiteral("暂时无法修复"))) << shown.toStdString();
}

TEST_F(ClientAppTest, PasswordRecoveryTellsThePlayerToAskCustomerService) {
    const QString shown = closedMessageBox([&] { m_app->actions().RecoverPassword(); });
    EXPECT_EQ(shown, QStringLiteral("密码需由客服找回，请联系游戏客服。"));
}

TEST_F(ClientAppTest, ClosingWithoutAGateConnectionEndsOnce) {
    int quits = 0;
    QObject::connect(m_app.get(), &app::LauncherController::quitRequested, m_app.get(),
                     [&] { ++quits; });
    m_app->actions().CloseApp();
    m_app->actions().CloseApp();
    // The count is read without waiting for events, so the signal has to come during the calls
    // themselves.
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(m_app->gateLink().connected());
}

TEST_F(ClientAppTest, TheLocalSettingsAreSavedWhenTheControllerGoes) {
    m_app->localSettings().ResolutionIndex = 3;
    m_app->localSettings().SavedAccount = QStringLiteral("player");
    // No save is called: destroying the controller is what writes the settings.
    m_app.reset();
    const config::KeyRing keys(config::BuildSettings::compiledIn());
    // A new object with the same folder, title and keys has to take the values from the disk, not
    // from memory.
    localsettings::LocalSettings reread(m_dir.path() + QDir::separator(), QStringLiteral("测试"),
                                        keys);
    reread.ReadSettings();
    EXPECT_EQ(reread.ResolutionIndex, 3);
    EXPECT_EQ(reread.SavedAccount, QStringLiteral("player"));
}

TEST_F(ClientAppTest, ASecondPressWhileASignInWaitsIsRefusedAndTheButtonsStayDisabled) {
    peers::FakeHttpServer platform;
    // The server keeps back its answer, so the first StartGame() below stays waiting for the
    // sign-in.
    platform.holdAnswers(true);
    m_app->platformClient().setBaseUrl(platform.baseUrl());
    // This test runs no startup check, so the buttons are enabled by hand. The check that Start is
    // enabled gives meaning to finding it disabled later.
    m_app->EnableAccountButtons(true);
    ui::TuStartBtton* start = controls<ui::TuStartBtton>().value(0);
    ASSERT_TRUE(start);
    ASSERT_TRUE(start->isEnabled());
    controls<ui::TuIDEdit>().value(0)->setText(QStringLiteral("player"));
    controls<ui::TuPWEdit>().value(0)->setText(QStringLiteral("secret"));

    // Starts as true, so the test also fails if the timer never runs.
    bool enabledWhileWaiting = true;
    // Fires while the first StartGame() is still waiting, because that wait keeps handling events.
    QTimer::singleShot(300, [&] {
        enabledWhileWaiting = start->isEnabled();
        m_app->actions().StartGame(); // refused at once, no second request
        m_app->actions().CloseApp();  // ends the wait; no message box once closing
        // Let go only after CloseApp(), so that the answer cannot end the wait first.
        platform.holdAnswers(false);
    });
    m_app->actions().StartGame();
    EXPECT_FALSE(enabledWhileWaiting);
    EXPECT_EQ(platform.requestCount(QStringLiteral("/v1/login")), 1);
}

TEST_F(ClientAppTest, TheButtonsOpenTheDialogsAndSettingsAreSavedAfterOk) {
    m_form.setGeometry(100, 100, 760, 460);
    ui::LauncherDialogs dialogs({m_form,
                                 m_app->actions(),
                                 m_app->prompts(),
                                 m_app->localSettings(),
                                 platform::signInState(),
                                 {m_dir.path(), 7, m_app->registry(), m_app->status()}});
    m_app->setDialogs(&dialogs);

    // Unlike ShowSettings(), this call and the next return while their dialogs are still open, so
    // no timer is needed.
    m_app->actions().ShowNewAccount();
    EXPECT_TRUE(dialogs.newAccount()->isVisible());
    m_app->actions().ShowPhoneRegister();
    EXPECT_TRUE(dialogs.phoneRegister()->isVisible());

    const QString file = m_app->localSettings().settingsFilePath();
    // Removed so that its presence later tells whether the dialog saved anything.
    QFile::remove(file);
    m_app->localSettings().FullScreen = true;
    // Queued before ShowSettings(), which blocks until the dialog ends; the timer then fires in
    // the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        // The box is the opposite of FullScreen: checked and then rejected it leaves true, checked
        // and then accepted below it gives false.
        dialog->findChild<QCheckBox*>(QStringLiteral("chkWindow"))->setChecked(true);
        dialog->reject();
    });
    m_app->actions().ShowSettings();
    EXPECT_TRUE(m_app->localSettings().FullScreen);
    // The FullScreen set above is only in memory so far, and cancelling must not write it out.
    EXPECT_FALSE(QFile::exists(file));

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->findChild<QCheckBox*>(QStringLiteral("chkWindow"))->setChecked(true);
        dialog->accept();
    });
    m_app->actions().ShowSettings();
    EXPECT_FALSE(m_app->localSettings().FullScreen);
    EXPECT_TRUE(QFile::exists(file));
    // The dialogs are a local object and go before the fixture's controller, so the controller has
    // to let go of them first.
    m_app->setDialogs(nullptr);
}

TEST_F(ClientAppTest, TheSameMessageBoxIsNeverOpenedOverItself) {
    runlog::IPromptSink& prompts = m_app->prompts();
    const auto openBoxes = [] {
        int open = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            open += qobject_cast<QMessageBox*>(top) && top->isVisible();
        return open;
    };
    int mostOpen = 0;
    // Counts the visible boxes every 5 ms while the first one blocks and keeps the highest count,
    // so a second box shows up even if it is gone by the end.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch,
                     [&] { mostOpen = std::max(mostOpen, openBoxes()); });
    watch.start(5);
    // A timer asks again while the box waits for the player (a poll that keeps failing).
    std::optional<runlog::PromptAnswer> again;
    // At 100 ms the first box is still open, since nothing closes it before 400 ms, so this
    // request meets its own twin.
    QTimer::singleShot(100, &watch, [&] {
        again = prompts.MessageBox(QStringLiteral(", 原因:连接被拒绝"), QStringLiteral("提示"),
                                   runlog::PromptIcon::Error);
    });
    // Closes every visible message box, not just the first, so the test can end even if a second
    // one did open.
    QTimer::singleShot(400, &watch, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(top) && top->isVisible())
                top->close();
    });
    prompts.MessageBox(QStringLiteral(", 原因:连接被拒绝"), QStringLiteral("提示"),
                       runlog::PromptIcon::Error);
    // The answer shows that the repeated request returned; the highest count of 1 shows that it
    // opened no box of its own.
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(mostOpen, 1);
    // Once it is closed, the same box may come again.
    EXPECT_EQ(closedMessageBox([&] {
                  prompts.MessageBox(QStringLiteral(", 原因:连接被拒绝"), QStringLiteral("提示"),
                                     runlog::PromptIcon::Error);
              }),
              QStringLiteral(", 原因:连接被拒绝"));
}
