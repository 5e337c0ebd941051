/*
 * Runs a first start of the launcher against local fake servers and checks the files that end up
 * in the game folder. The launcher file carries a packed record whose server list address is the
 * fake gateway; that leads to a mod list, whose winURL leads to the package server. The window is
 * built from a small skin and bound to the controller before Open(), so the wait can follow the
 * update through the status label and the current bar.
 */
#include "app/LauncherController.h"
#include "config/AppendedConfig.h"
#include "config/BuildSettings.h"
#include "peers/FakeCatalogueService.h"
#include "peers/FakePackageServer.h"
#include "skin/ComponentText.h"
#include "support/Files.h"
#include "support/PackedLauncher.h"
#include "support/Wait.h"
#include "ui/Labels.h"
#include "ui/Lists.h"
#include "ui/MainForm.h"
#include "ui/OtherControls.h"
#include "ui/SkinBinding.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::packedLauncher;

namespace {

const char* kSkin = R"(object F: TMainForm
  object Info: TuInfLable
  end
  object Cur: TuCurProgressBar
  end
  object All: TuAllProgressBar
  end
  object Tree: TuTreeView
  end
end)";

} // namespace

// The player's first start: the catalogue names the package server, and the
// empty game folder fills from it.
TEST(ClientAppDownload, AFreshGameFolderFillsAtTheFirstStart) {
    QTemporaryDir dir;
    peers::FakePackageServer packages;
    // data/map.dat is in both archives with different text, so its final content shows whether the
    // patch was unpacked over the full package.
    packages.serveFile(QStringLiteral("/pkg/mod_fgvq.zip"),
                       peers::makeZip({{QStringLiteral("Game.exe"), "the game", true},
                                       {QStringLiteral("data/map.dat"), "map", false}}));
    packages.serveFile(QStringLiteral("/pkg/mod_fgvq_version.txt"), R"({"version": "5"})");
    packages.serveFile(QStringLiteral("/pkg/mod_fgvq_patch.zip"),
                       peers::makeZip({{QStringLiteral("data/map.dat"), "patched map", false}}));
    // The signing key comes from the same compiled-in settings that the controller is given, so
    // both sides agree on it.
    peers::FakeCatalogueService catalogue(config::BuildSettings::compiledIn().CatalogueSignKey);
    catalogue.serveGateway(QStringLiteral("/gw"),
                           {catalogue.url(QStringLiteral("/gsl/main/mod.json"))});
    catalogue.serveModList(QStringLiteral("/gsl/main/mod.json"),
                           QStringLiteral(R"({"modData":[{"srvlist":"%1","winURL":"%2"}]})")
                               .arg(catalogue.url(QStringLiteral("/gsl/main/srv.json")),
                                    packages.url(QStringLiteral("/pkg/")))
                               .toUtf8());

    config::OperatorConfiguration record;
    record.sTitle = QStringLiteral("下载测试");
    record.sAppName = QStringLiteral("Demo");
    record.ServerListURL = catalogue.url(QStringLiteral("/gw"));
    // The channel number becomes the end of the game folder's name: 9 gives GameClient9.
    record.nGMChannel = 9;
    const QString launcher = dir.filePath(QStringLiteral("launcher/Demo.exe"));
    // Apart from the title, the record reaches the controller only through this file, whose path
    // is the first environment value.
    ASSERT_TRUE(testsupport::writeFileBytes(launcher, packedLauncher(record)));

    app::LauncherController controller(config::BuildSettings::compiledIn(),
                                       {launcher, record.sTitle, dir.path() + QDir::separator(),
                                        dir.filePath(QStringLiteral("desktop")),
                                        dir.filePath(QStringLiteral("registry.ini"))});
    ui::TMainForm form;
    const auto root = ui::componentFromText(QString::fromUtf8(kSkin), dir.path());
    ASSERT_TRUE(root) << root.error().toStdString();
    form.LoadFromComponent(*root);
    controller.setMainForm(&form);
    ui::bindSkin(form, controller.controls());
    ui::TuInfLable* label = nullptr;
    // The skin holds a single TuInfLable, so keeping the last match is enough.
    for (ui::SkinControl* control : form.controls())
        if (auto* found = dynamic_cast<ui::TuInfLable*>(control->widget()))
            label = found;
    ASSERT_TRUE(label);

    controller.Open();
    // The game folder is expected beside the launcher file, not directly in the folder passed as
    // the third environment value.
    const QString gameFolder = dir.filePath(QStringLiteral("launcher/GameClient9/"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // The last status line, in lime, and the bar full.
            return label->text() == QStringLiteral("更新完成...") &&
                   label->palette().color(QPalette::WindowText) == QColor(0x00, 0xFF, 0x00) &&
                   controller.status().currentBar()->value() ==
                       controller.status().currentBar()->maximum();
        },
        30000))
        << label->text().toStdString();

    EXPECT_EQ(testsupport::readFileBytes(gameFolder + QStringLiteral("Game.exe")), "the game");
    EXPECT_EQ(testsupport::readFileBytes(gameFolder + QStringLiteral("data/map.dat")),
              "patched map");
    EXPECT_EQ(testsupport::readFileBytes(gameFolder + QStringLiteral("mod_fgvq_version.txt")),
              R"({"version": "5"})");
}
