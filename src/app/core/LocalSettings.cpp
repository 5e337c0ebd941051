/*
 * Keeps the player's choices in an .ini file and the server list in an enciphered .txt cache, both
 * named after the launcher title. ReadSettings loads the stored resolution index,
 * FillResolutionList checks it and puts it into the comboboxes, and ResolutionComboboxChange
 * follows the player's choice until SaveSettings writes it back. ReadSettings has to come before
 * FillResolutionList, which otherwise shows whatever index is already held.
 */
#include "app/core/LocalSettings.h"

#include "app/core/RunLog.h"
#include "app/core/ServerListCache.h"
#include "os/ProfileFile.h"

#include <QFile>
#include <QSaveFile>

namespace core {

namespace {

const QString kSection = QStringLiteral("Client");
// Read only as a fallback; SaveSettings writes to kSection alone.
const QString kEarlierSection = QStringLiteral("客户端");

} // namespace

TLocalSettings::TLocalSettings(QString folder, QString title, const KeyRing& keys)
    : m_folder(std::move(folder)), m_title(std::move(title)), m_keys(keys) {}

// The settings file stores a position in this list, not the text: 8 means 1024x768. Reordering or
// inserting entries would change what saved files select.
const QStringList& TLocalSettings::resolutionList() {
    static const QStringList list = {
        QStringLiteral("1920x1080"), QStringLiteral("1600x1024"), QStringLiteral("1600x900"),
        QStringLiteral("1440x900"),  QStringLiteral("1366x768"),  QStringLiteral("1280x800"),
        QStringLiteral("1280x768"),  QStringLiteral("1152x864"),  QStringLiteral("1024x768"),
        QStringLiteral("800x600"),
    };
    return list;
}

QString TLocalSettings::filePath(const QString& extension) const {
    // Plain joining, so the folder must already end with a separator.
    return m_folder + m_title + extension;
}

QString TLocalSettings::settingsFilePath() const { return filePath(QStringLiteral(".ini")); }
QString TLocalSettings::cacheFilePath() const { return filePath(QStringLiteral(".txt")); }

void TLocalSettings::ReadSettings() {
    const os::ProfileFile file(settingsFilePath());
    // Without a file the members keep the values they had.
    if (!file.exists()) {
        WriteLog(QStringLiteral("读取配置文件失败 ") + file.path());
        return;
    }
    WriteLog(QStringLiteral("读取配置文件成功 ") + file.path());
    // A non-empty Resolution marks kSection as filled. Otherwise the whole set comes from
    // kEarlierSection, so values from the two are not mixed. SaveSettings writes this key, so
    // later reads take this branch.
    if (!file.readString(kSection, QStringLiteral("Resolution")).isEmpty()) {
        SavedAccount = file.readString(kSection, QStringLiteral("Account"));
        SelectedServerId = file.readInteger(kSection, QStringLiteral("SID"), 0);
        ResolutionIndex =
            file.readInteger(kSection, QStringLiteral("Resolution"), kDefaultResolutionIndex);
        // A missing key counts as 1, which turns the option on, as does a number other than 0.
        FullScreen = file.readInteger(kSection, QStringLiteral("FullScreen"), 1) != 0;
        WaitVBlank = file.readInteger(kSection, QStringLiteral("WaitVBlank"), 1) != 0;
        return;
    }
    SavedAccount = file.readString(kEarlierSection, QStringLiteral("默认账号"));
    SelectedServerId = file.readInteger(kEarlierSection, QStringLiteral("默认服务器"), 0);
    ResolutionIndex =
        file.readInteger(kEarlierSection, QStringLiteral("分辨率"), kDefaultResolutionIndex);
    // Stored as it is, not inverted, despite the key's name ("windowed").
    FullScreen = file.readInteger(kEarlierSection, QStringLiteral("窗口化"), 1) != 0;
    WaitVBlank = file.readInteger(kEarlierSection, QStringLiteral("垂直同步"), 1) != 0;
}

void TLocalSettings::SaveSettings() const {
    os::ProfileFile file(settingsFilePath());
    WriteLog(QStringLiteral("保存配置文件 ") + file.path());
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    file.writeString(kSection, QStringLiteral("Account"), SavedAccount);
    file.writeString(kSection, QStringLiteral("SID"), QString::number(SelectedServerId));
    file.writeString(kSection, QStringLiteral("Resolution"), QString::number(ResolutionIndex));
    file.writeString(kSection, QStringLiteral("FullScreen"), flag(FullScreen));
    file.writeString(kSection, QStringLiteral("WaitVBlank"), flag(WaitVBlank));
}

void TLocalSettings::ReadServerListCache() {
    QFile file(cacheFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString list = decodeServerListCache(file.readAll(), m_keys);
    // An empty result means that nothing could be deciphered, and it must not replace the list
    // already held.
    if (!list.isEmpty())
        CachedServerList = list;
}

void TLocalSettings::SaveServerListCache() const {
    // QSaveFile replaces the old cache only on commit, so a failed write leaves the earlier file
    // in place.
    QSaveFile file(cacheFilePath());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(encodeServerListCache(CachedServerList, m_keys)) < 0 || !file.commit())
        WriteLog(QStringLiteral("保存服务器列表缓存失败 ") + file.fileName());
}

void TLocalSettings::FillResolutionList(const IResolutionComboboxes& form) {
    WriteLog(QStringLiteral("载入分辨率 窗体控件数量:%1  分辨率序号:%2")
                 .arg(form.componentCount())
                 .arg(ResolutionIndex));
    for (IResolutionCombobox* combobox : form.resolutionComboboxes()) {
        combobox->setItems(resolutionList());
        // The list has ten entries, so a stored 10 or -1 falls back to the default. The corrected
        // index stays in the member and is what the next SaveSettings writes. With no combobox on
        // the form, neither the index nor g_sResolution is touched.
        if (ResolutionIndex < 0 || ResolutionIndex >= resolutionList().size())
            ResolutionIndex = kDefaultResolutionIndex;
        combobox->setCurrentIndex(ResolutionIndex);
        g_sResolution = resolutionList().at(ResolutionIndex);
    }
}

void TLocalSettings::ResolutionComboboxChange(const IResolutionCombobox& combobox) {
    // A negative index means nothing is selected, and the earlier choice is kept.
    if (combobox.currentIndex() >= 0) {
        ResolutionIndex = combobox.currentIndex();
        g_sResolution = combobox.currentText();
    }
    WriteLog(QStringLiteral("g_sResolution ") + g_sResolution);
}

} // namespace core
