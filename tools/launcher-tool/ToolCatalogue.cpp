/*
 * Sets up the launcher's catalogue retrieval for use from the command line. The constructor checks
 * title and folder, then loads the settings and the server list cache before a fetch can start.
 * failureReason() belongs after fetch(), which marks where its part of the run log begins.
 */
#include "ToolCatalogue.h"

#include "ToolSupport.h"
#include "os/TempFolder.h"

#include <QDir>

namespace {

// Returns its argument so that the check can run inside the initializer list, before the title
// reaches the local settings.
const config::OperatorConfiguration& titled(const config::OperatorConfiguration& config) {
    if (config.sTitle.isEmpty())
        failInput(
            QStringLiteral("sTitle must not be empty: it names the settings and cache files"));
    return config;
}

// An empty folder means the temporary one; any other must exist and gets a final separator if it
// lacks one, so "/srv/x" becomes "/srv/x/".
QString settingsFolderOf(QString folder) {
    if (folder.isEmpty())
        return os::tempFolder();
    if (!QDir(folder).exists())
        failInput(QStringLiteral("the settings folder %1 does not exist").arg(folder));
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/')))
        folder += QDir::separator();
    return folder;
}

} // namespace

ToolCatalogue::ToolCatalogue(const ToolContext& context, config::OperatorConfiguration config,
                             QString settingsFolder)
    : m_config(titled(config)),
      m_localSettings(settingsFolderOf(std::move(settingsFolder)), m_config.sTitle, context.keys),
      m_retrieval(context.settings, m_localSettings, m_prints, context.http,
                  [this] { return base::Result<config::OperatorConfiguration>(m_config); }) {
    m_localSettings.ReadSettings();
    m_localSettings.ReadServerListCache();
    m_retrieval.setView(&m_view);
}

bool ToolCatalogue::fetch() {
    m_logLinesBeforeFetch = m_log.lineCount();
    return m_retrieval.CheckServerInfo();
}

QString ToolCatalogue::failureReason() const {
    const QString logged = m_log.firstFailureAfter(m_logLinesBeforeFetch);
    if (logged.isEmpty())
        return m_prints.lastError;
    return m_prints.lastError.isEmpty()
               ? logged
               : QStringLiteral("%1 (run log: %2)").arg(m_prints.lastError, logged);
}
