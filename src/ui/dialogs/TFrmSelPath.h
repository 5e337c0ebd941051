#pragma once

#include "os/RegistryRecord.h"
#include "runlog/Print.h"
#include "ui/dialogs/LauncherDialog.h"

#include <functional>

class QLabel;

namespace ui {

// Choosing the game folder again: the default folder beside the launcher or
// one of the player's. The choice is remembered for the channel and used
// from the next start on.
class TFrmSelPath : public LauncherDialog {
public:
    struct Inputs {
        QString defaultFolder; // the launcher's folder
        qint32 channel = 0;
        os::RegistryRecord& registry;
        runlog::IPrintSink& printer;
    };
    TFrmSelPath(Inputs inputs, runlog::IPromptSink& prompts, QWidget* parent);

    // Asks the player for a folder; empty when the player cancels. A folder
    // chooser unless replaced (tests).
    std::function<QString()> chooseFolder;

private:
    void useDefaultFolder();
    void useOwnFolder();
    // Remembers `folder` as the game folder when the player may write there.
    void choose(const QString& folder);

    Inputs m_inputs;
    QLabel* m_status;
};

} // namespace ui
