/*
 * Lets the player pick the game folder, either a per-channel folder below the default one or a
 * folder of their own. Both buttons end in choose(), which tests that the folder can be written
 * before storing its path in the registry under the channel's value name. A refused folder leaves
 * the dialog open for another choice.
 */
#include "ui/dialogs/TFrmSelPath.h"

#include "launch/GameFolder.h"
#include "os/DebugOutput.h"
#include "runlog/RunLog.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace ui {

namespace {

// Whether a file can be made in the folder (created when missing).
bool writableFolder(const QString& folder) {
    // mkpath also succeeds for a folder that already exists, and creates missing parents. A folder
    // made here remains even if the probe below fails.
    if (!QDir().mkpath(folder))
        return false;
    // The X's are replaced to give an unused name, so no existing file is touched, and the probe
    // file is removed when this object goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".launcher-write-check-XXXXXX")));
    return probe.open();
}

} // namespace

// Inputs holds references to the registry and the printer, so moving it copies no such object;
// both must outlive the dialog.
TFrmSelPath::TFrmSelPath(Inputs inputs, runlog::IPromptSink& prompts, QWidget* parent)
    : LauncherDialog(prompts, parent), m_inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("TFrmSelPath"));
    setWindowTitle(QStringLiteral("游戏目录选择"));
    setMinimumWidth(320);
    chooseFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("请选择下载客户端的目录"),
                                                 m_inputs.defaultFolder, QFileDialog::ShowDirsOnly);
    };

    auto* direct = new QPushButton(QStringLiteral("直接启动游戏"), this);
    direct->setObjectName(QStringLiteral("btnDefault"));
    auto* own = new QPushButton(QStringLiteral("自定义游戏目录"), this);
    own->setObjectName(QStringLiteral("btnCustom"));
    // Otherwise this button would become the default while focused, and Enter would no longer
    // press the direct start.
    own->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabStatus"));
    m_status->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(direct);
    layout->addWidget(own);
    layout->addWidget(m_status);
    direct->setDefault(true);
    m_firstField = direct;
    connect(direct, &QPushButton::clicked, this, &TFrmSelPath::useDefaultFolder);
    connect(own, &QPushButton::clicked, this, &TFrmSelPath::useOwnFolder);
}

// For channel 3 the folder is GameClient3 inside the default folder.
void TFrmSelPath::useDefaultFolder() {
    choose(launch::withTrailingSeparator(m_inputs.defaultFolder) +
           QStringLiteral("GameClient%1").arg(m_inputs.channel));
}

void TFrmSelPath::useOwnFolder() {
    const QString folder = chooseFolder ? chooseFolder() : QString();
    if (!folder.isEmpty())
        choose(folder);
}

void TFrmSelPath::choose(const QString& folder) {
    const QString path = launch::withTrailingSeparator(folder);
    os::debugOutput(path);
    if (!writableFolder(path)) {
        const QString refusal = QStringLiteral("无法写入目录 %1，请选择其它目录。").arg(path);
        m_status->setText(refusal);
        m_prompts.MessageBox(refusal, QStringLiteral("提示"), runlog::PromptIcon::Error);
        return;
    }
    // Each channel has its own value, such as Path3 for channel 3, so choosing a folder for one
    // leaves the others alone.
    const QString valueName = QStringLiteral("Path%1").arg(m_inputs.channel);
    runlog::WriteLog(QStringLiteral("写入注册表路径 %1 %2 (%3)")
                         .arg(launch::GameFolder::kRegistryKey, valueName, path));
    m_inputs.registry.write(launch::GameFolder::kRegistryKey, valueName, path);
    const QString done = QStringLiteral("游戏目录已设为 %1，下次启动登陆器时生效").arg(path);
    m_status->setText(done);
    m_inputs.printer.Print(done, runlog::MessageKind::Normal);
    accept();
}

} // namespace ui
