/*
 * Holds the launcher's configuration and fills it from three sources: its own saved JSON, the mod
 * information document and the server list. Static property tables describe the saved form once,
 * and toJson and fromJson run over them. LoadModInfoFromJSONString sets the page URLs and hands
 * the `updates` member to applyUpdates, which has it vouched for and filtered before it goes
 * through fromJson as well. LoadServerListFromJSONString turns the parsed list into ServerEntry
 * items directly, without the tables.
 */
#include "catalogue/ServerConfiguration.h"

#include "catalogue/JsonMembers.h"
#include "catalogue/JsonProperties.h"
#include "crypto/MD5.h"
#include "os/AnsiCodec.h"
#include "os/AtomicFile.h"
#include "runlog/RunLog.h"

#include <QFile>
#include <QJsonDocument>
#include <cmath>

namespace catalogue {

using runlog::WriteLog;

namespace {

// enumProperty casts a name's position to the enumerator, so these three lists must follow the
// order of their enumerations. The names are also the saved text: renaming one makes files that
// hold it fail to load.
const QStringList kDownKinds = {QStringLiteral("dkHttp"), QStringLiteral("dkBAIDUNetDisk"),
                                QStringLiteral("dt360NetDisk"), QStringLiteral("dkFtp"),
                                QStringLiteral("dkAlbum")};
const QStringList kDownTypes = {QStringLiteral("dtSystem"), QStringLiteral("dtBackground"),
                                QStringLiteral("dtDownIfNeed")};
const QStringList kDisplaySizes = {QStringLiteral("dsNormal"), QStringLiteral("ds1024"),
                                   QStringLiteral("ds800")};

// A size in bytes; an unknown one (-1) is left out (inserting Undefined inserts nothing).
template <typename R> JsonProperty<R> sizeProperty(const char* name, qint64 R::*member) {
    return {QString::fromLatin1(name),
            [member](const R& r) {
                return r.*member < 0 ? QJsonValue(QJsonValue::Undefined) : QJsonValue(r.*member);
            },
            [member](R& r, const QJsonValue& v) {
                const double d = v.toDouble(-1);
                // The upper bound is 2^53 - 1, up to which a double holds every whole number
                // exactly. The -1 of an unknown size is refused as input, just as it is not
                // written.
                if (!v.isDouble() || d < 0 || d > 9007199254740991.0 || d != std::floor(d))
                    return QStringLiteral("must be a whole number of at least 0");
                r.*member = static_cast<qint64>(d);
                return QString();
            }};
}

template <typename Item> void addItemBase(JsonProperties<Item>& list) {
    // Both calls prepend, so Enable goes in first and Name then lands ahead of it.
    list.prepend(JsonProperty<Item>{QStringLiteral("Enable"),
                                    [](const Item& i) { return QJsonValue(i.Enable()); },
                                    [](Item& i, const QJsonValue& v) {
                                        if (!v.isBool())
                                            return QStringLiteral("must be true or false");
                                        i.setEnable(v.toBool());
                                        return QString();
                                    }});
    list.prepend(textProperty<Item>(
        "Name", [](const Item& i) { return i.Name(); },
        [](Item& i, const QString& v) { i.setName(v); }));
}

const JsonProperties<ServerEntry>& serverProperties() {
    using S = ServerEntry;
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid; the language makes this first initialisation thread-safe. The other property tables
    // work the same way.
    static const auto list = [] {
        // Key differs from the other texts: the entry holds it as ANSI bytes, so it is converted
        // both on saving and on loading.
        JsonProperties<S> l = {
            integerProperty("Port", &S::Port),
            textProperty("Host", &S::Host),
            textProperty("ServerName", &S::ServerName),
            textProperty("GroupName", &S::GroupName),
            textProperty<S>(
                "Key", [](const S& s) { return os::fromAnsi(s.Key); },
                [](S& s, const QString& v) { s.Key = os::toAnsi(v); }),
            textProperty("DisplayName", &S::DisplayName),
            JsonProperty<S>{QStringLiteral("ImageIndex"),
                            [](const S& s) { return QJsonValue(s.ImageIndex()); },
                            [](S& s, const QJsonValue& v) {
                                // toInt gives 0 for a number that is fractional or too large for
                                // int, so 1.5 and 3000000000 differ from their toInt and are
                                // refused, while 7 passes.
                                if (!v.isDouble() || v.toDouble() != v.toInt())
                                    return QStringLiteral("must be a whole number");
                                s.setImageIndex(v.toInt());
                                return QString();
                            }},
            textProperty("Srvid", &S::Srvid),
            integerProperty("State", &S::State),
            textProperty("IP", &S::IP),
            boolProperty("Active", &S::Active),
        };
        addItemBase(l);
        return l;
    }();
    return list;
}

const JsonProperties<UpdateItem>& updateItemProperties() {
    using U = UpdateItem;
    static const auto list = [] {
        JsonProperties<U> l = {
            textProperty("Url", &U::Url),
            textProperty("Code", &U::Code),
            textProperty("SHA256", &U::SHA256),
            sizeProperty("Size", &U::Size),
            boolProperty("Zip", &U::Zip),
            textProperty("FileName", &U::FileName),
            textProperty("Path", &U::Path),
            enumProperty("DownKind", &U::DownKind, kDownKinds),
            enumProperty("DownType", &U::DownType, kDownTypes),
        };
        addItemBase(l);
        return l;
    }();
    return list;
}

const JsonProperties<SecurityFile>& securityFileProperties() {
    using F = SecurityFile;
    static const auto list = [] {
        JsonProperties<F> l = {textProperty("FileName", &F::FileName),
                               textProperty("Password", &F::Password)};
        addItemBase(l);
        return l;
    }();
    return list;
}

template <typename Item>
JsonProperty<ServerConfiguration>
collectionProperty(const char* name, TypedCollection<Item>& (ServerConfiguration::*collection)(),
                   const JsonProperties<Item>& itemProperties) {
    // Describes a whole collection as one property whose value is an array of objects. The lambdas
    // capture by value, so each holds its own copy of the item table rather than the reference
    // passed in.
    return {QString::fromLatin1(name),
            [=](const ServerConfiguration& info) {
                auto& items = (const_cast<ServerConfiguration&>(info).*collection)();
                QJsonArray array;
                for (int i = 0; i < items.Count(); ++i)
                    array.append(saveProperties(*items.Items(i), itemProperties));
                return QJsonValue(array);
            },
            [=](ServerConfiguration& info, const QJsonValue& value) {
                if (!value.isArray())
                    return QStringLiteral("must be an array");
                auto& items = (info.*collection)();
                // The array replaces the collection instead of adding to it, so an empty array
                // empties it.
                items.Clear();
                const QJsonArray array = value.toArray();
                for (qsizetype i = 0; i < array.size(); ++i) {
                    if (!array[i].isObject())
                        return QStringLiteral("element %1 must be an object").arg(i);
                    // Each element is added before it is checked, so a refused one stays behind
                    // half filled. fromJson keeps this from the real model by loading into a
                    // scratch one first.
                    const auto loaded =
                        loadProperties(*items.Add(), array[i].toObject(), itemProperties,
                                       QStringLiteral("element %1").arg(i));
                    // The item's message becomes part of the outer one, which then starts like
                    // this: server configuration: "ServerList" element 2: "Port" must be. Elements
                    // count from 0.
                    if (!loaded)
                        return loaded.error();
                }
                return QString();
            }};
}

const JsonProperties<ServerConfiguration>& infoProperties() {
    using I = ServerConfiguration;
    // These names are the member names in saved files and in the `updates` document.
    // loadProperties refuses unknown names, so taking one out makes files that carry it
    // unreadable, while files without a newly added one still load and leave that member as it
    // was.
    static const JsonProperties<I> list = {
        collectionProperty<UpdateItem>("UpdateItems", &I::UpdateItems, updateItemProperties()),
        textProperty("LoginURL", &I::LoginURL),
        textProperty("PayURL", &I::PayURL),
        textProperty("HomeURL", &I::HomeURL),
        textProperty("ContactURL", &I::ContactURL),
        collectionProperty<ServerEntry>("ServerList", &I::ServerList, serverProperties()),
        textProperty<I>(
            "ResFolder", [](const I& i) { return i.ResFolder(); },
            [](I& i, const QString& v) { i.setResFolder(v); }),
        textProperty("MiniURL", &I::MiniURL),
        boolProperty("ClassicsUI", &I::ClassicsUI),
        boolProperty("FullScreen", &I::FullScreen),
        boolProperty("VBlank", &I::VBlank),
        boolProperty("Do3D", &I::Do3D),
        enumProperty("DisplaySize", &I::DisplaySize, kDisplaySizes),
        textProperty("MiniPwd", &I::MiniPwd),
        boolProperty("EnabledMini", &I::EnabledMini),
        boolProperty("LoginVerZip", &I::LoginVerZip),
        textProperty("LoginVerMD5", &I::LoginVerMD5),
        textProperty("LoginVerSHA256", &I::LoginVerSHA256),
        sizeProperty("LoginVerSize", &I::LoginVerSize),
        enumProperty("LoginVerKind", &I::LoginVerKind, kDownKinds),
        textProperty("LoginVerURL", &I::LoginVerURL),
        textProperty("LoginVerFile", &I::LoginVerFile),
        integerProperty("ClientType", &I::ClientType),
        boolProperty("AutoClientType", &I::AutoClientType),
        integerProperty("MaxClient", &I::MaxClient),
        integerProperty("AssistantKind", &I::AssistantKind),
        collectionProperty<SecurityFile>("SecurityFiles", &I::SecurityFiles,
                                         securityFileProperties()),
        boolProperty("CreateShortCut", &I::CreateShortCut),
        textProperty("ClientFileName", &I::ClientFileName),
        boolProperty("IDLetterNum", &I::IDLetterNum),
        boolProperty("IDFirstLetter", &I::IDFirstLetter),
        boolProperty("IDShowName", &I::IDShowName),
        boolProperty("IDNameReq", &I::IDNameReq),
        boolProperty("IDShowBirth", &I::IDShowBirth),
        boolProperty("IDBirthReq", &I::IDBirthReq),
        boolProperty("IDQSReq", &I::IDQSReq),
        boolProperty("IDShowQS", &I::IDShowQS),
        boolProperty("IDQQReq", &I::IDQQReq),
        boolProperty("IDMailReq", &I::IDMailReq),
        boolProperty("IDShowMobile", &I::IDShowMobile),
        boolProperty("IDMobileReq", &I::IDMobileReq),
        boolProperty("IDShowID", &I::IDShowID),
        boolProperty("IDShowQQ", &I::IDShowQQ),
        boolProperty("IDIDReq", &I::IDIDReq),
        boolProperty("IDShowMail", &I::IDShowMail),
        textProperty("SrvListurl", &I::SrvListurl),
    };
    return list;
}

} // namespace

ServerConfiguration::ServerConfiguration(QHash<char16_t, QChar> substitution)
    : m_substitution(std::move(substitution)),
      m_securityFiles(std::make_unique<SecurityFileList>(this)),
      m_serverList(std::make_unique<ServerEntries>(this)),
      m_updateItems(std::make_unique<UpdateItemList>(this)),
      m_srvlist(std::make_unique<ServerListDocument>()), m_modinfo(std::make_unique<ModInfo>()) {}

ServerConfiguration::~ServerConfiguration() = default;

void ServerConfiguration::setResFolder(const QString& folder) {
    // An empty folder, also one loaded from JSON, selects kDefaultResFolder.
    m_resFolder = folder.isEmpty() ? kDefaultResFolder : folder;
}

int ServerConfiguration::FileCount() const {
    return m_updateItems->Count();
}

namespace {
// Disabled items count too, unlike in enabledItems: with three System items, one of them disabled,
// SysFileCount gives 3 and enabledItems gives two entries.
int countOfType(const UpdateItemList& items, UpdateCategory type) {
    int count = 0;
    for (int i = 0; i < items.Count(); ++i)
        count += items.Items(i)->DownType == type ? 1 : 0;
    return count;
}
} // namespace

int ServerConfiguration::SysFileCount() const {
    return countOfType(*m_updateItems, UpdateCategory::System);
}
int ServerConfiguration::BgFileCount() const {
    return countOfType(*m_updateItems, UpdateCategory::Background);
}
int ServerConfiguration::DownIfNeedFileCount() const {
    return countOfType(*m_updateItems, UpdateCategory::OnDemand);
}

// Returns pointers to items that still belong to m_updateItems, in list order. They must not be
// kept across Clear or a load that replaces UpdateItems.
QList<const UpdateItem*> ServerConfiguration::enabledItems(UpdateCategory category) const {
    QList<const UpdateItem*> items;
    for (int i = 0; i < m_updateItems->Count(); ++i) {
        const UpdateItem* item = std::as_const(*m_updateItems).Items(i);
        if (item->Enable() && item->DownType == category)
            items.append(item);
    }
    return items;
}

// Resets part of the model. Members not named here keep their values, among them ResFolder,
// SecurityFiles, the LoginVer members, MaxClient and the two MD5 texts.
void ServerConfiguration::Clear() {
    m_updateItems->Clear();
    m_serverList->Clear();
    LoginURL.clear();
    PayURL.clear();
    HomeURL.clear();
    ContactURL.clear();
    MiniURL.clear();
    ClassicsUI = true;
    FullScreen = false;
    VBlank = true;
    Do3D = true;
    DisplaySize = GameScreenSize::Size1024x768;
    MiniPwd.clear();
    EnabledMini = false;
    AssistantKind = 0;
    // The signed downloads and the serial belong to the update items cleared above, so they go
    // with them.
    m_signedDownloads = {};
    m_acceptedSerial.reset();
}

bool ServerConfiguration::LoadModInfoFromJSONString(const QString& Source, QString& GameType) {
    // Taken over the text as received, before unscrambling.
    m_modInfoMd5 = crypto::MD5UpperHex(Source);
    WriteLog(QStringLiteral("ModInfo ") + runlog::logExcerpt(Source));
    const bool result = m_modinfo->InitModinfo(Source, GameType, m_substitution);
    // Copied even when reading failed; InitModinfo has then not touched these fields of m_modinfo,
    // so the URLs it held before come back.
    LoginURL = m_modinfo->NoticeUrl();
    PayURL = m_modinfo->HomeUrl();
    HomeURL = m_modinfo->HomeUrl();
    ContactURL = m_modinfo->HelpUrl();
    // Comes after the four URLs are set, so that a value from an accepted updates document would
    // replace them and not the reverse. Refused updates are logged and do not turn the result
    // false.
    if (result)
        applyUpdates(m_modinfo->updates);
    return result;
}

// Takes the document in stages: shape, vouching by readUpdatesMember, filtering by member name,
// then fromJson. A stop at one of these leaves the configuration as it was.
void ServerConfiguration::applyUpdates(const QJsonValue& updates) {
    if (updates.isUndefined()) {
        if (m_trust.required())
            WriteLog(QStringLiteral("updates 拒绝: the mod information carries no signed updates"));
        return;
    }
    // An explicit null is not Undefined, so it ends up here and is logged as invalid.
    if (!updates.isObject()) {
        WriteLog(QStringLiteral("updates 无效: 不是 JSON 对象"));
        return;
    }
    const auto vouched = readUpdatesMember(updates, m_trust);
    if (!vouched) {
        // Nothing of a refused document is fetched, installed or run.
        WriteLog(QStringLiteral("updates 拒绝: %1").arg(vouched.error()));
        return;
    }
    QJsonObject taken;
    const QJsonObject& given = vouched->updates;
    for (auto member = given.begin(); member != given.end(); ++member) {
        // fromJson refuses the whole document over one unknown member, so names outside
        // kUpdatesMembers are dropped first. The filter also keeps such a document from setting
        // other configuration members that infoProperties knows.
        if (kUpdatesMembers.contains(member.key()))
            taken.insert(member.key(), member.value());
        else
            WriteLog(QStringLiteral("updates 忽略成员 %1").arg(member.key()));
    }
    const base::Status applied = fromJson(taken);
    if (!applied) {
        WriteLog(QStringLiteral("updates 无效: %1").arg(applied.error()));
        return;
    }
    // Recorded once the items are in place: had fromJson failed, the downloads and serial of the
    // earlier document would still stand, beside the items still held.
    if (m_trust.required()) {
        m_signedDownloads = vouched->downloads;
        m_acceptedSerial = vouched->serial;
        WriteLog(QStringLiteral("updates 签名有效, Serial %1, %2 个包")
                     .arg(vouched->serial)
                     .arg(m_signedDownloads.packages.size()));
    }
    WriteLog(QStringLiteral("updates %1 项, 登陆器 %2")
                 .arg(m_updateItems->Count())
                 .arg(LoginVerURL.isEmpty() ? QStringLiteral("-") : LoginVerURL));
}

// Appends one ServerEntry per usable entry to m_serverList; what the list held before stays. The
// result is that of InitServerLst, and skipped entries are logged without affecting it.
bool ServerConfiguration::LoadServerListFromJSONString(const QString& Source) {
    WriteLog(QStringLiteral("LoadServerListFromString Begin"));
    m_srvLstMd5 = crypto::MD5UpperHex(Source);
    WriteLog(QStringLiteral("SrvLstMd5 ") + m_srvLstMd5);
    const bool result = m_srvlist->InitServerLst(Source);
    WriteLog(QStringLiteral("LoadServerListFromString For Begin  %1").arg(m_srvlist->Count()));
    for (int g = 0; g < m_srvlist->Count(); ++g) {
        const ServerListGroup* group = m_srvlist->Items(g);
        WriteLog(QStringLiteral(" %1-%2").arg(g).arg(group->Count()));
        // Runs backwards, so the entries of a group are added last to first while the groups keep
        // their order: A, B, C arrive as C, B, A.
        for (int e = group->Count() - 1; e >= 0; --e) {
            const ServerListEntry* entry = group->Items(e);
            auto port = decimalInteger(entry->Port);
            const auto state = decimalInteger(entry->State);
            // A non-empty portxy replaces Port, yet Port must still be a number itself. With Port
            // "7000", portxy "7100" gives 7100, while portxy "x" empties `port` and the entry is
            // skipped below.
            if (port && state && !entry->portxy.isEmpty())
                port = decimalInteger(entry->portxy);
            if (!port || !state) {
                WriteLog(QStringLiteral("[Error] %1-%2 %3-%4")
                             .arg(g)
                             .arg(e)
                             .arg(group->Name, entry->Srvname));
                continue;
            }
            // Cut to 16 bits, such a port would lead to some other gate.
            if (*port < 1 || *port > 65535) {
                WriteLog(QStringLiteral("[Error] %1-%2 %3-%4 端口 %5 不在 1-65535 之内")
                             .arg(g)
                             .arg(e)
                             .arg(group->Name, entry->Srvname)
                             .arg(*port));
                continue;
            }
            ServerEntry* server = m_serverList->Add();
            server->GroupName = group->Name;
            server->DisplayName = entry->Srvname;
            server->Host = entry->Host;
            server->Port = *port;
            server->Srvid = entry->Srvid;
            server->State = *state;
            server->setImageIndex(1);
        }
    }
    WriteLog(QStringLiteral("LoadServerListFromString For End"));
    WriteLog(QStringLiteral("LoadServerListFromString End"));
    return result;
}

QJsonObject ServerConfiguration::toJson() const {
    return saveProperties(*this, infoProperties());
}

base::Status ServerConfiguration::fromJson(const QJsonObject& json) {
    // Checked on a scratch model first, so a refused text changes nothing here.
    const QString where = QStringLiteral("server configuration");
    ServerConfiguration scratch;
    const auto checked = loadProperties(scratch, json, infoProperties(), where);
    if (!checked)
        return checked;
    // The setters judge the given value alone and not the object's state, so what passed on the
    // scratch passes here too. Members absent from `json` keep their values, and the signed
    // downloads and serial are untouched.
    return loadProperties(*this, json, infoProperties(), where);
}

bool ServerConfiguration::SaveToSteam(QIODevice& stream) const {
    const QByteArray bytes = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    // False when the device takes fewer bytes than given, which includes a write error reported as
    // -1.
    return stream.write(bytes) == bytes.size();
}

base::Status ServerConfiguration::LoadFromStream(QIODevice& stream) {
    return LoadFromString(QString::fromUtf8(stream.readAll()));
}

base::Status ServerConfiguration::SaveToFile(const QString& fileName) const {
    return os::AtomicFile::write(fileName, SaveToString().toUtf8());
}

base::Status ServerConfiguration::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return base::Status::failure(
            QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    return LoadFromStream(file);
}

QString ServerConfiguration::SaveToString() const {
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
}

base::Status ServerConfiguration::LoadFromString(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Stricter than parseDocument: a top-level array is an error here, not an empty object, so a
    // wrong file cannot pass as a configuration without members.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return base::Status::failure(
            QStringLiteral("the server configuration is not a JSON object"));
    return fromJson(document.object());
}

} // namespace catalogue
