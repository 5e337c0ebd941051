#pragma once

#include "base/Result.h"
#include "catalogue/Collections.h"
#include "catalogue/ModInfo.h"
#include "catalogue/SecurityFile.h"
#include "catalogue/ServerEntry.h"
#include "catalogue/ServerListDocument.h"
#include "catalogue/SignedUpdates.h"
#include "catalogue/UpdateItem.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

class QIODevice;

namespace catalogue {

// The game client's screen size the configuration imposes; Kept leaves the
// player's. Stored by the names "dsNormal", "ds1024" and "ds800", in this order.
enum class GameScreenSize { Kept, Size1024x768, Size800x600 };

using ServerEntries = TypedCollection<ServerEntry>;
using UpdateItemList = TypedCollection<UpdateItem>;
using SecurityFileList = TypedCollection<SecurityFile>;

// The launcher's server configuration: servers, update items, display
// defaults, the launcher's own update fields and the two catalogue documents.
class ServerConfiguration {
public:
    // `substitution` is the table of scrambled mod information documents.
    explicit ServerConfiguration(QHash<char16_t, QChar> substitution = {});
    ~ServerConfiguration();
    ServerConfiguration(const ServerConfiguration&) = delete;
    ServerConfiguration& operator=(const ServerConfiguration&) = delete;

    UpdateItemList& UpdateItems() { return *m_updateItems; }
    ServerEntries& ServerList() { return *m_serverList; }
    SecurityFileList& SecurityFiles() { return *m_securityFiles; }
    ModInfo& Modinfo() { return *m_modinfo; }
    const ModInfo& Modinfo() const { return *m_modinfo; }
    ServerListDocument& Srvlist() { return *m_srvlist; }
    const ServerEntries& ServerList() const { return *m_serverList; }
    const UpdateItemList& UpdateItems() const { return *m_updateItems; }

    QString LoginURL;
    QString PayURL;
    QString HomeURL;
    QString ContactURL;
    QString MiniURL;
    bool ClassicsUI = true;
    bool FullScreen = false;
    bool VBlank = true;
    bool Do3D = true;
    GameScreenSize DisplaySize = GameScreenSize::Size1024x768;
    QString MiniPwd;
    bool EnabledMini = false;
    bool LoginVerZip = false;
    QString LoginVerMD5;
    QString LoginVerSHA256;
    qint64 LoginVerSize = -1; // bytes of the new launcher as served; -1 not given
    DownloadKind LoginVerKind = DownloadKind::Http;
    QString LoginVerURL;
    QString LoginVerFile;
    quint8 ClientType = 0;
    bool AutoClientType = true;
    quint8 MaxClient = 3;
    quint8 AssistantKind = 0;
    bool CreateShortCut = true;
    QString ClientFileName = QStringLiteral("Rexa合击.exe");
    bool IDLetterNum = false;
    bool IDFirstLetter = false;
    bool IDShowName = true;
    bool IDNameReq = false;
    bool IDShowBirth = true;
    bool IDBirthReq = false;
    bool IDQSReq = false;
    bool IDShowQS = true;
    bool IDQQReq = false;
    bool IDMailReq = false;
    bool IDShowMobile = true;
    bool IDMobileReq = false;
    bool IDShowID = true;
    bool IDShowQQ = true;
    bool IDIDReq = false;
    bool IDShowMail = true;
    QString SrvListurl;

    const QString& ResFolder() const { return m_resFolder; }
    // An empty folder stands for "VokResource\".
    void setResFolder(const QString& folder);

    // Set before the mod information is loaded.
    void setUpdateTrust(UpdateTrust trust) { m_trust = std::move(trust); }
    const UpdateTrust& updateTrust() const { return m_trust; }
    // The launcher carries an update key: what it fetches is installed, run
    // or unpacked only when its SHA-256 is the signed one.
    bool DigestsRequired() const { return m_trust.required(); }
    // The packages and the client's version document the accepted signed updates name.
    const SignedDownloads& signedDownloads() const { return m_signedDownloads; }
    // The Serial of the signed updates a keyed launcher accepted at the last load.
    std::optional<qint64> AcceptedSerial() const { return m_acceptedSerial; }

    const QString& ModInfoMd5() const { return m_modInfoMd5; }
    const QString& SrvLstMd5() const { return m_srvLstMd5; }

    int FileCount() const;
    int SysFileCount() const;
    int BgFileCount() const;
    int DownIfNeedFileCount() const;
    // The enabled items of one category, in list order: the ones that run.
    QList<const UpdateItem*> enabledItems(UpdateCategory category) const;

    void Clear();
    bool LoadModInfoFromJSONString(const QString& Source, QString& GameType);
    bool LoadServerListFromJSONString(const QString& Source);

    // The published properties and the three collections as one JSON object:
    //   {"LoginURL": "...", ..., "DisplaySize": "ds1024", "LoginVerKind": "dkHttp",
    //    "UpdateItems": [{"Name", "Enable", "Url", "Code", "Zip", "FileName", "Path",
    //                     "DownKind": "dkHttp", "DownType": "dtSystem"}],
    //    "ServerList": [{"Name", "Enable", "Port", "Host", "ServerName", "GroupName", "Key",
    //                    "DisplayName", "ImageIndex", "Srvid", "State", "IP", "Active"}],
    //    "SecurityFiles": [{"Name", "Enable", "FileName", "Password"}]}
    // Loading takes the members given (the others keep their values; a given
    // collection replaces the whole collection) and refuses unknown members
    // and wrong types, changing nothing then.
    QJsonObject toJson() const;
    base::Status fromJson(const QJsonObject& json);
    bool SaveToSteam(QIODevice& stream) const;
    base::Status LoadFromStream(QIODevice& stream);
    base::Status SaveToFile(const QString& fileName) const;
    base::Status LoadFromFile(const QString& fileName);
    QString SaveToString() const;
    base::Status LoadFromString(const QString& text);

private:
    // The mod information's "updates" member: update items and the launcher
    // update fields, in the form of toJson; other members are ignored, a
    // malformed value changes nothing. Both are logged.
    void applyUpdates(const QJsonValue& updates);

    QString m_resFolder;
    QString m_modInfoMd5;
    QString m_srvLstMd5;
    QHash<char16_t, QChar> m_substitution;
    UpdateTrust m_trust;
    SignedDownloads m_signedDownloads;
    std::optional<qint64> m_acceptedSerial;
    // Declared so that destruction frees the documents first, the security files last.
    std::unique_ptr<SecurityFileList> m_securityFiles;
    std::unique_ptr<ServerEntries> m_serverList;
    std::unique_ptr<UpdateItemList> m_updateItems;
    std::unique_ptr<ServerListDocument> m_srvlist;
    std::unique_ptr<ModInfo> m_modinfo;
};

inline const QString kDefaultResFolder = QStringLiteral("VokResource\\");

// The members an "updates" object of the mod information may carry.
inline const QStringList kUpdatesMembers = {
    QStringLiteral("UpdateItems"),    QStringLiteral("LoginVerURL"),
    QStringLiteral("LoginVerFile"),   QStringLiteral("LoginVerMD5"),
    QStringLiteral("LoginVerKind"),   QStringLiteral("LoginVerZip"),
    QStringLiteral("LoginVerSHA256"), QStringLiteral("LoginVerSize")};

} // namespace catalogue
