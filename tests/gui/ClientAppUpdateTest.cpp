/*
 * Starts a whole launcher against fake servers and judges its update step by the files left on
 * disk and the "Print" lines of the run log. StartUp does the shared work: run() publishes a
 * catalogue holding the caller's update JSON, writes a packed launcher, ties a small form to a
 * controller, opens it and waits for the version check to end. Downloads must be registered, and
 * packedSections set, before run(), since the whole fetch happens inside it. The temporary folder
 * and the log belong to StartUp, so tests can inspect them once run() has returned.
 */
#include "app/LauncherController.h"
#include "config/AppendedConfig.h"
#include "config/BuildSettings.h"
#include "peers/FakeCatalogueService.h"
#include "peers/FakeHttpServer.h"
#include "peers/FakePackageServer.h"
#include "skin/ComponentText.h"
#include "support/Files.h"
#include "support/PackedLauncher.h"
#include "support/RunLogCapture.h"
#include "support/Wait.h"
#include "ui/ActionButtons.h"
#include "ui/MainForm.h"
#include "ui/OtherControls.h"
#include "ui/SkinBinding.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using testsupport::packedLauncher;

namespace {

const char* kSkin = R"(object F: TMainForm
  object Start: TuStartBtton
  end
  object Info: TuInfLable
  end
  object Cur: TuCurProgressBar
  end
  object All: TuAllProgressBar
  end
end)";

// The run log's "Print" lines, in order.
QStringList printed(const testsupport::RunLogCapture& log) {
    QStringList lines;
    // Keeps what follows the marker, which is 6 characters long with its space: "Print
    // 更新完成：sys.dll" gives "更新完成：sys.dll". A marker at index 0 counts; lines without one are
    // skipped.
    for (const QString& line : log.lines())
        if (const qsizetype at = line.indexOf(u"Print "_s); at >= 0)
            lines.append(line.mid(at + 6));
    return lines;
}

// A start-up of a launcher whose catalogue carries `updates`; its printed
// lines once the start-up check ended.
struct StartUp {
    QTemporaryDir dir;
    testsupport::RunLogCapture log;
    peers::FakePackageServer files;
    QByteArray packedSections; // what the launcher carries before its configuration

    QString home() const { return dir.filePath(u"launcher/"_s); }
    // `during` runs once the system files are done, while the check goes on.
    QStringList
    run(const QString& updates, int* overallMaximum = nullptr,
        const std::function<void(app::LauncherController&, ui::TMainForm&)>& during = {}) {
        // Given the sign key from the same compiled-in settings the controller receives. Being
        // declared before the controller, it is destroyed after it.
        peers::FakeCatalogueService catalogue(config::BuildSettings::compiledIn().CatalogueSignKey);
        // The launcher's record holds just the gateway address; the mod list, and with it the
        // update items, is reached through the gateway's answer.
        catalogue.serveGateway(u"/gw"_s, {catalogue.url(u"/gsl/main/mod.json"_s)});
        // Both values go in through one arg() call, so a percent sequence inside `updates` is not
        // replaced in turn. `updates` lands unquoted and has to be a complete JSON value.
        catalogue.serveModList(u"/gsl/main/mod.json"_s,
                               uR"({"modData":[{"srvlist":"%1"}],"updates":%2})"_s
                                   .arg(catalogue.url(u"/gsl/main/srv.json"_s), updates)
                                   .toUtf8());
        config::OperatorConfiguration record;
        record.sTitle = u"更新测试"_s;
        record.sAppName = u"Demo"_s;
        record.ServerListURL = catalogue.url(u"/gw"_s);
        record.nGMChannel = 9;
        const QString launcher = dir.filePath(u"launcher/Demo.exe"_s);
        EXPECT_TRUE(testsupport::writeFileBytes(launcher, packedLauncher(record, packedSections)));

        app::LauncherController controller(config::BuildSettings::compiledIn(),
                                           {launcher, record.sTitle, dir.path() + QDir::separator(),
                                            dir.filePath(u"desktop"_s),
                                            dir.filePath(u"registry.ini"_s)});
        ui::TMainForm form;
        const auto root = ui::componentFromText(QString::fromUtf8(kSkin), dir.path());
        EXPECT_TRUE(root) << root.error().toStdString();
        form.LoadFromComponent(*root);
        controller.setMainForm(&form);
        ui::bindSkin(form, controller.controls());
        // The check runs in nested event loops; a timer reaches into them.
        QTimer poll;
        bool duringRan = false;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (!printed(log).contains(u"关键更新已完成,可以进入游戏了"_s))
                return;
            // Stopped before the call: `during` may wait in an event loop of its own, where a
            // further tick would start it a second time.
            poll.stop();
            duringRan = true;
            during(controller, form);
        });
        // Without a callback the timer stays off, so the empty std::function is not called.
        if (during)
            poll.start(20);
        controller.Open();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !controller.CheckVer(); }, 30000));
        // Catches a callback that was silently skipped because the line it waits for was not
        // printed.
        EXPECT_EQ(duringRan, bool(during));
        // Read here because the controller and the form die with this function.
        if (overallMaximum)
            *overallMaximum = controller.status().overallBar()->maximum();
        // An implication: if the JSON names later.dll, it must have been recorded; updates without
        // that name pass through the second operand.
        EXPECT_TRUE(controller.onDemandItems().FindFile(u"later.dll"_s) ||
                    !updates.contains(u"later.dll"_s));
        return printed(log);
    }
};

// Other lines may stand between the expected ones; the search does not go back to lines before the
// last match.
void expectInOrder(const QStringList& lines, const QStringList& expected) {
    qsizetype from = 0;
    for (const QString& line : expected) {
        from = lines.indexOf(line, from);
        EXPECT_GE(from, 0) << line.toStdString() << " missing or out of order in\n"
                           << lines.join(u'\n').toStdString();
        // A negative start would make the next indexOf count from the end of the list, so the
        // search ends at the first missing line.
        if (from < 0)
            break;
    }
}

} // namespace

// The catalogue's update items arrive with the mod information: system files
// first, then background files, on-demand ones only recorded.
TEST(ClientAppUpdate, CatalogueUpdateItemsAreFetchedAtStartUp) {
    StartUp startUp;
    startUp.files.serveFile(u"/up/sys.dll"_s, "system file");
    startUp.files.serveFile(u"/up/bg.dat"_s, "background file");
    // off.dll and later.dll point at the address that does serve sys.dll, so their absence
    // afterwards comes from Enable and DownType and not from a failed download.
    const QString updates = uR"({"UpdateItems":[
              {"Url":"%1","FileName":"sys.dll","Path":"bin","DownType":"dtSystem"},
              {"Url":"%2","FileName":"bg.dat","Path":"data","DownType":"dtBackground"},
              {"Url":"%1","FileName":"off.dll","DownType":"dtSystem","Enable":false},
              {"Url":"%1","FileName":"later.dll","DownType":"dtDownIfNeed"}]})"_s.arg(
        startUp.files.url(u"/up/sys.dll"_s), startUp.files.url(u"/up/bg.dat"_s));
    int overallMaximum = 0;
    const QStringList lines = startUp.run(updates, &overallMaximum);

    const QString home = startUp.home();
    EXPECT_EQ(testsupport::readFileBytes(home + u"bin/sys.dll"_s), "system file");
    EXPECT_EQ(testsupport::readFileBytes(home + u"data/bg.dat"_s), "background file");
    EXPECT_FALSE(QFileInfo::exists(home + u"off.dll"_s));
    EXPECT_FALSE(QFileInfo::exists(home + u"later.dll"_s));
    expectInOrder(lines,
                  {u"正在检查：sys.dll"_s, u"正在更新：sys.dll"_s, u"更新完成：sys.dll"_s,
                   u"关键更新已完成,可以进入游戏了"_s, u"正在检查：bg.dat"_s, u"正在更新：bg.dat"_s,
                   u"更新完成：bg.dat"_s, u"所有后台文件更新完成..."_s});
    // The background set's overall bar: one item of one.
    EXPECT_EQ(overallMaximum, 1);
}

// A system file that cannot be fetched is named as failed, never followed by
// the line that tells the player the updates are done.
TEST(ClientAppUpdate, ASystemFileThatFailsIsNamedAndNotReportedDone) {
    StartUp startUp;
    startUp.files.serveFile(u"/up/sys.dll"_s, "system file");
    const QString updates = uR"({"UpdateItems":[
              {"Url":"%1","FileName":"sys.dll","DownType":"dtSystem"},
              {"Url":"%2","FileName":"gone.dll","DownType":"dtSystem"}]})"_s.arg(
        startUp.files.url(u"/up/sys.dll"_s), startUp.files.url(u"/up/gone.dll"_s));
    // No callback is passed: it would wait for the very line this test requires to be absent.
    const QStringList lines = startUp.run(updates);

    expectInOrder(lines,
                  {u"更新完成：sys.dll"_s, u"更新失败：gone.dll"_s, u"更新失败：gone.dll"_s});
    EXPECT_FALSE(lines.contains(u"更新完成：gone.dll"_s));
    EXPECT_FALSE(lines.contains(u"关键更新已完成,可以进入游戏了"_s))
        << lines.join(u'\n').toStdString();
}

// The background set does not hold the player back: once the system files
// are current, the account buttons follow the gate while it goes on.
TEST(ClientAppUpdate, BackgroundFilesDoNotHoldTheStartButtonBack) {
    StartUp startUp;
    startUp.files.serveFile(u"/up/sys.dll"_s, "system file");
    // A server of its own, so that its answers can be held back while the package server still
    // delivers sys.dll.
    peers::FakeHttpServer slow([](const peers::ReceivedRequest&) {
        return peers::FakeHttpServer::Reply(200, "background file", "application/octet-stream");
    });
    slow.holdAnswers(true);
    const QString updates = uR"({"UpdateItems":[
              {"Url":"%1","FileName":"sys.dll","DownType":"dtSystem"},
              {"Url":"%2","FileName":"bg.dat","DownType":"dtBackground"}]})"_s.arg(
        startUp.files.url(u"/up/sys.dll"_s), slow.baseUrl() + u"/bg.dat"_s);
    bool startEnabledMeanwhile = false;
    bool backgroundUnderWay = false;
    startUp.run(updates, nullptr, [&](app::LauncherController& controller, ui::TMainForm& form) {
        // One request received while answers are held means the background download is pending
        // when the button is examined.
        backgroundUnderWay = testsupport::waitUntil([&] { return slow.requests().size() == 1; });
        controller.EnableAccountButtons(true); // the gate is connected
        for (ui::SkinControl* control : form.controls())
            if (qobject_cast<ui::TuStartBtton*>(control->widget()))
                startEnabledMeanwhile = control->widget()->isEnabled();
        // Released before returning, or the download would stay pending while run() waits for the
        // check to end.
        slow.holdAnswers(false);
    });
    EXPECT_TRUE(backgroundUnderWay);
    EXPECT_TRUE(startEnabledMeanwhile);
}

// A launcher that carries an update key it cannot read might have been packed
// to take only signed updates: it takes none, and says why.
TEST(ClientAppUpdate, ALauncherWhoseUpdateKeyCannotBeReadTakesNoUpdates) {
    StartUp startUp;
    // A block of the key's size followed by a marker. It must be set before run(), which is where
    // the launcher is packed.
    startUp.packedSections = QByteArray(config::UpdateKeySection::kKeySize, 'k') + "UPDKEY02";
    startUp.files.serveFile(u"/up/sys.dll"_s, "system file");
    const QString updates = uR"({"UpdateItems":[
              {"Url":"%1","FileName":"sys.dll","Path":"bin","DownType":"dtSystem"}]})"_s.arg(
        startUp.files.url(u"/up/sys.dll"_s));
    startUp.run(updates);

    EXPECT_FALSE(QFileInfo::exists(startUp.home() + u"bin/sys.dll"_s));
    // No request at all shows that the item was refused before any download, not discarded after
    // one.
    EXPECT_EQ(startUp.files.requestCount(u"/up/sys.dll"_s), 0);
    const QString log = startUp.log.lines().join(u'\n');
    EXPECT_TRUE(log.contains(u"读取更新公钥失败"_s) &&
                log.contains(u"不接受更新、客户端包和登陆器更新"_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"updates 拒绝: the launcher's update key cannot be read"_s))
        << log.toStdString();
}
