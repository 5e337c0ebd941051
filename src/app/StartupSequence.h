#pragma once

#include "app/LauncherEnvironment.h"
#include "app/StepSequence.h"
#include "catalogue/CatalogueRetrieval.h"
#include "catalogue/ServerConfiguration.h"
#include "config/BuildSettings.h"
#include "config/OperatorConfiguration.h"
#include "launch/GameFolder.h"
#include "launch/GameStart.h"
#include "localsettings/LocalSettings.h"
#include "net/HttpClient.h"
#include "os/RegistryRecord.h"
#include "update/OnDemandItems.h"
#include "update/PackageDownloader.h"

#include <functional>
#include <memory>

namespace ui {
class AccountButtonGroup;
}

namespace app {

class StatusPanel;

// The start-up check: the catalogue, the game folder, the package run, the
// launcher's own update and the update items, as one sequence of steps.
class StartupSequence {
public:
    struct Dependencies {
        const LauncherEnvironment& env;
        const config::BuildSettings& settings;
        const config::OperatorConfiguration& exeInfo;
        const QString& gameType;
        net::HttpClient& http;
        catalogue::CatalogueRetrieval& catalogue;
        const catalogue::ServerConfiguration& serverInfo;
        os::RegistryRecord& registry;
        localsettings::LocalSettings& local;
        const localsettings::IResolutionComboboxes& resolutionBoxes;
        launch::GameStart& gameStart;
        update::PackageDownloader& packages;
        update::OnDemandItems& onDemandItems;
        StatusPanel& status;
    };
    StartupSequence(Dependencies dependencies, std::function<bool()> closing,
                    std::function<void()> endLauncher);

    // Held disabled until the system files are in; null before the window exists.
    void setAccountButtons(ui::AccountButtonGroup* buttons) { m_buttons = buttons; }

    void run();
    // True until the check has finished; a closed launcher never finishes it.
    bool checking() const { return m_checking; }
    // Null until the check has resolved it.
    const launch::GameFolder* gameFolder() const { return m_gameFolder.get(); }

private:
    bool readCatalogue();
    bool prepareGameFolder();
    bool readDisplaySettings();
    bool startPackages();
    bool updateLauncher();
    bool queueOnDemandItems();
    bool updateSystemFiles();
    bool updateBackgroundFiles();
    void holdButtons();
    void releaseButtons();
    void finish(const QString& line);
    // Runs one file set; its closing line when every item is current.
    void runFileSet(catalogue::UpdateCategory type, const QString& closingLine);

    Dependencies m_deps;
    std::function<bool()> m_closing;
    std::function<void()> m_endLauncher;
    ui::AccountButtonGroup* m_buttons = nullptr;
    std::unique_ptr<launch::GameFolder> m_gameFolder;
    bool m_checking = true;
    bool m_buttonsHeld = false;
    bool m_catalogueRead = false;
    // The MD5 of a new build that failed to start and gave way to this launcher.
    QString m_failedBuild;
};

} // namespace app
