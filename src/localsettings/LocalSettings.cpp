/*
 * Keeps the player's choices, the accepted update serial and the last server list on disk, and
 * carries the chosen resolution between the settings and the window's lists. ReadSettings fills
 * the public fields from an ini file in either of two key sets; SaveSettings writes them back
 * under the current names only, which the next read then recognises. SaveUpdateSerial writes to
 * the same file but to a section of its own, and both savers go through prepareSettingsFile first.
 * The server list has a separate, enciphered file. adoptEarlierFiles belongs before the first read
 * or save, because a file already in place stops the move.
 */
#include "localsettings/LocalSettings.h"

#include "localsettings/ServerListCache.h"
#include "localsettings/TitleFileName.h"
#include "os/AtomicFile.h"
#include "os/OwnerOnlyFile.h"
#include "os/ProfileFile.h"
#include "runlog/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace localsettings {

namespace {

// Where each value is kept in one format of the settings file.
struct SettingsKeys {
    // Both tables below fill these by position: a key added here needs its name at the same place
    // in each.
    QString section, account, serverId, resolution, fullScreen, waitVBlank;
};

// The only names SaveSettings writes.
const SettingsKeys kCurrent = {QStringLiteral("Client"),     QStringLiteral("Account"),
                               QStringLiteral("SID"),        QStringLiteral("Resolution"),
                               QStringLiteral("FullScreen"), QStringLiteral("WaitVBlank")};
// The earlier format's "windowed" key holds the full-screen flag as it is, not inverted.
const SettingsKeys kEarlier = {QStringLiteral("客户端"),     QStringLiteral("默认账号"),
                               QStringLiteral("默认服务器"), QStringLiteral("分辨率"),
                               QStringLiteral("窗口化"),     QStringLiteral("垂直同步")};

// This key and the next four have no counterpart in kEarlier. It is the gate for the others: while
// it is missing or 0, readDisplayChoice ignores them.
const QString kDisplayChosen = QStringLiteral("DisplayChosen");
const QString kScreenWidth = QStringLiteral("ScreenWidth");
const QString kScreenHeight = QStringLiteral("ScreenHeight");
const QString kDo3D = QStringLiteral("Do3D");
const QString kInterfaceStyle = QStringLiteral("InterfaceStyle");
// Apart from the player's section, so saving the choices and saving the serial name none of each
// other's keys.
const QString kUpdatesSection = QStringLiteral("Updates");
const QString kSerial = QStringLiteral("Serial");

} // namespace

// The members are initialised in the order the class declares them, and this relies on it: the
// file name is made from m_title, and the cache folder falls back on m_folder because the
// parameter `folder` has been moved from by then. The key ring is held by reference and must
// outlive this object.
LocalSettings::LocalSettings(QString folder, QString title, const config::KeyRing& keys,
                             QString cacheFolder)
    : m_folder(std::move(folder)), m_title(std::move(title)), m_fileName(titleFileName(m_title)),
      m_keys(keys), m_cacheFolder(cacheFolder.isEmpty() ? m_folder : std::move(cacheFolder)) {}

void LocalSettings::adoptEarlierFiles(const QString& earlierFolder) const {
    // Earlier versions named the files after the title as it stands: one
    // that is no plain file name never gave them a place there.
    if (m_title != m_fileName)
        return;
    // Plain concatenation: earlierFolder must end in a separator.
    const QString earlierSettings = earlierFolder + m_title + QStringLiteral(".ini");
    const QString earlierCache = earlierFolder + m_title + QStringLiteral(".txt");
    const std::pair<QString, QString> moves[] = {{earlierSettings, settingsFilePath()},
                                                 {earlierCache, cacheFilePath()}};
    // Each file is judged by itself, so a settings file already in place does not keep the cache
    // from moving.
    for (const auto& [from, to] : moves) {
        if (from == to || !QFileInfo::exists(from) || QFileInfo::exists(to))
            continue;
        // The temporary folder is often another file system: copy, then remove.
        const bool moved =
            QDir().mkpath(QFileInfo(to).absolutePath()) &&
            (QFile::rename(from, to) || (QFile::copy(from, to) && QFile::remove(from)));
        // `moved` is also false when the copy succeeded and only removing the source failed; the
        // new file is then in place and the next call skips the pair.
        runlog::WriteLog(
            (moved ? QStringLiteral("迁移文件 %1 -> %2") : QStringLiteral("迁移文件失败 %1 -> %2"))
                .arg(from, to));
    }
}

const QStringList& LocalSettings::resolutionList() {
    // The settings file stores a position in this list, not the text, so reordering or inserting
    // entries changes what saved files mean. Position 8, the default, is 1024x768.
    static const QStringList list = {
        QStringLiteral("1920x1080"), QStringLiteral("1600x1024"), QStringLiteral("1600x900"),
        QStringLiteral("1440x900"),  QStringLiteral("1366x768"),  QStringLiteral("1280x800"),
        QStringLiteral("1280x768"),  QStringLiteral("1152x864"),  QStringLiteral("1024x768"),
        QStringLiteral("800x600"),
    };
    return list;
}

QString LocalSettings::filePath(const QString& extension) const {
    return m_folder + m_fileName + extension;
}

QString LocalSettings::settingsFilePath() const {
    return filePath(QStringLiteral(".ini"));
}
QString LocalSettings::cacheFilePath() const {
    return m_cacheFolder + m_fileName + QStringLiteral(".txt");
}

void LocalSettings::ReadSettings() {
    const os::ProfileFile file(settingsFilePath());
    // Without a file each field keeps the value it had.
    if (!file.exists()) {
        runlog::WriteLog(QStringLiteral("读取配置文件失败 ") + file.path());
        return;
    }
    runlog::WriteLog(QStringLiteral("读取配置文件成功 ") + file.path());
    // The resolution tells the formats apart because SaveSettings writes it as a number every
    // time, while an account may be blank. The five values below then come from one format, never
    // a mixture.
    const SettingsKeys& keys =
        file.readString(kCurrent.section, kCurrent.resolution).isEmpty() ? kEarlier : kCurrent;
    SavedAccount = file.readString(keys.section, keys.account);
    SelectedServerId = file.readInteger(keys.section, keys.serverId, 0);
    m_readServerId = SelectedServerId;
    ResolutionIndex = file.readInteger(keys.section, keys.resolution, kDefaultResolutionIndex);
    // A file lacking this key means full screen; the member's own initial value, false, counts
    // only when there is no file.
    FullScreen = file.readInteger(keys.section, keys.fullScreen, 1) != 0;
    WaitVBlank = file.readInteger(keys.section, keys.waitVBlank, 1) != 0;
    readDisplayChoice(file);
}

// What the player chose in the settings dialog. Written only once chosen, so
// the server configuration keeps giving the defaults until then.
void LocalSettings::readDisplayChoice(const os::ProfileFile& file) {
    // The current section is used even when the other values came from the earlier one.
    const QString& section = kCurrent.section;
    if (file.readInteger(section, kDisplayChosen, 0) == 0)
        return;
    DisplayChosen = true;
    // The present value is the fallback here and below, so a missing key changes nothing.
    ScreenWidth = file.readInteger(section, kScreenWidth, ScreenWidth);
    ScreenHeight = file.readInteger(section, kScreenHeight, ScreenHeight);
    Do3D = file.readInteger(section, kDo3D, Do3D ? 1 : 0) != 0;
    InterfaceStyle =
        static_cast<quint8>(file.readInteger(section, kInterfaceStyle, InterfaceStyle));
}

// The settings hold the player's account: for the player's eyes only.
void LocalSettings::prepareSettingsFile() const {
    // Called ahead of each write to the settings file, so the folder exists and the restriction is
    // attempted before the account goes in. A failure is logged and the save goes on.
    QDir().mkpath(m_folder);
    if (!os::restrictToOwner(settingsFilePath()))
        runlog::WriteLog(QStringLiteral("无法设置配置文件权限 ") + settingsFilePath());
}

void LocalSettings::SaveSettings() const {
    // With 7 read from the file and SelectedServerId at 0, 7 is written back; a choice of 9 writes
    // 9.
    const qint32 serverId = SelectedServerId != 0 ? SelectedServerId : m_readServerId;
    prepareSettingsFile();
    os::ProfileFile file(settingsFilePath());
    runlog::WriteLog(QStringLiteral("保存配置文件 ") + file.path());
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    const SettingsKeys& keys = kCurrent;
    QList<std::pair<QString, QString>> values = {
        {keys.account, SavedAccount},
        {keys.serverId, QString::number(serverId)},
        {keys.resolution, QString::number(ResolutionIndex)},
        {keys.fullScreen, flag(FullScreen)},
        {keys.waitVBlank, flag(WaitVBlank)}};
    if (DisplayChosen)
        values += {{kDisplayChosen, flag(true)},
                   {kScreenWidth, QString::number(ScreenWidth)},
                   {kScreenHeight, QString::number(ScreenHeight)},
                   {kDo3D, flag(Do3D)},
                   {kInterfaceStyle, QString::number(InterfaceStyle)}};
    const base::Status saved = file.writeStrings(keys.section, values);
    if (!saved)
        runlog::WriteLog(QStringLiteral("保存配置文件失败 ") + saved.error());
}

qint64 LocalSettings::ReadUpdateSerial() const {
    const os::ProfileFile file(settingsFilePath());
    // Missing or unreadable text converts to 0 and a negative number is raised to 0, so callers
    // never see less than 0: "12x" and "-5" both give 0.
    return std::max<qint64>(0, file.readString(kUpdatesSection, kSerial).toLongLong());
}

// Stores the number as given, without comparing it to the one in the file.
void LocalSettings::SaveUpdateSerial(qint64 serial) const {
    prepareSettingsFile();
    os::ProfileFile file(settingsFilePath());
    const base::Status saved =
        file.writeStrings(kUpdatesSection, {{kSerial, QString::number(serial)}});
    if (!saved)
        runlog::WriteLog(QStringLiteral("保存配置文件失败 ") + saved.error());
}

void LocalSettings::ReadServerListCache() {
    QFile file(cacheFilePath());
    // Having no cache is no error: the list in memory stays and nothing is logged.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString list = decodeServerListCache(file.readAll(), m_keys);
    // A file that yields nothing must not wipe a list already held.
    if (!list.isEmpty())
        CachedServerList = list;
}

void LocalSettings::SaveServerListCache() const {
    // prepareSettingsFile makes only the settings folder, and the cache may live elsewhere.
    QDir().mkpath(m_cacheFolder);
    const base::Status saved =
        os::AtomicFile::write(cacheFilePath(), encodeServerListCache(CachedServerList, m_keys));
    if (!saved)
        runlog::WriteLog(QStringLiteral("保存服务器列表缓存失败 ") + saved.error());
}

void LocalSettings::FillResolutionList(const IResolutionComboboxes& form) {
    runlog::WriteLog(QStringLiteral("载入分辨率 窗体控件数量:%1  分辨率序号:%2")
                         .arg(form.componentCount())
                         .arg(ResolutionIndex));
    for (IResolutionCombobox* combobox : form.resolutionComboboxes()) {
        // The items go in first, so that the index set below has an entry to select.
        combobox->setItems(resolutionList());
        // The index may come straight from the file, and at() below requires a valid one: 12
        // becomes 8. The correction stays in ResolutionIndex, so the next save stores it.
        if (ResolutionIndex < 0 || ResolutionIndex >= resolutionList().size())
            ResolutionIndex = kDefaultResolutionIndex;
        combobox->setCurrentIndex(ResolutionIndex);
        g_sResolution = resolutionList().at(ResolutionIndex);
    }
}

void LocalSettings::ResolutionComboboxChange(const IResolutionCombobox& combobox) {
    // With nothing selected (-1) the previous choice stands. A new one is held in memory until
    // SaveSettings runs.
    if (combobox.currentIndex() >= 0) {
        ResolutionIndex = combobox.currentIndex();
        g_sResolution = combobox.currentText();
    }
    runlog::WriteLog(QStringLiteral("g_sResolution ") + g_sResolution);
}

} // namespace localsettings
