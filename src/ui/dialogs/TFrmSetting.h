#pragma once

#include "localsettings/LocalSettings.h"
#include "ui/dialogs/LauncherDialog.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace ui {

// The game's display settings: window mode, resolution, vertical sync and 3D.
class TFrmSetting : public LauncherDialog {
public:
    // `resolutions` fills the list once.
    TFrmSetting(localsettings::LocalSettings& settings, const QStringList& resolutions,
                runlog::IPromptSink& prompts, QWidget* parent);

    // The current game settings into the controls.
    void LoadConfig();
    // The player asked to choose the game folder again.
    std::function<void()> onHomePath;

protected:
    void done(int result) override;

private:
    localsettings::LocalSettings& m_settings;
    QCheckBox* chkMainI;
    QCheckBox* chkWindow;
    QComboBox* cbbScreenSize;
    QCheckBox* chkVBlank;
    QCheckBox* chk3D;
    QLabel* LabHomePath;
};

} // namespace ui
