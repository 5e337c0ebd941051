/*
 * Reads the server list JSON text into groups that own their entries. InitServerLst drops the old
 * groups, reads the URL fields, builds the new groups, then files serverData elements under the
 * groups whose tag they carry. That order matters: srvRoot goes into the default hosts, and the
 * groups must exist before entries can be matched. An element whose tag no group has is left out.
 */
#include "catalogue/ServerListDocument.h"

#include "catalogue/JsonMembers.h"
#include "runlog/RunLog.h"

#include <QJsonArray>

namespace catalogue {

using runlog::WriteLog;

// Nine text arguments in a row let swapped ones compile unnoticed, so callers must keep this
// order; proxyPort is stored as portxy.
ServerListEntry::ServerListEntry(QString color, QString host, QString srvid, QString srvname,
                                 QString port, QString beta_, QString state, QString urlsuffix_,
                                 QString proxyPort, qint32 tag, qint32 mainsrvid_)
    : Color(std::move(color)), Host(std::move(host)), Srvid(std::move(srvid)),
      Srvname(std::move(srvname)), Port(std::move(port)), portxy(std::move(proxyPort)),
      beta(std::move(beta_)), State(std::move(state)), urlsuffix(std::move(urlsuffix_)),
      mainsrvid(mainsrvid_), Tag(tag) {}

ServerListGroup::ServerListGroup(QString name, qint32 tag, qint32 hide)
    : Name(std::move(name)), Tag(tag), Hide(hide) {}

void ServerListGroup::AddItem(std::unique_ptr<ServerListEntry> item) {
    m_entries.push_back(std::move(item));
}

// The group keeps ownership of the returned entry. The range is checked first because a negative
// index cast to size_t would become huge.
ServerListEntry* ServerListGroup::Items(int index) const {
    return index >= 0 && index < Count() ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

ServerListGroup* ServerListDocument::Items(int index) const {
    return index >= 0 && index < Count() ? m_group[static_cast<size_t>(index)].get() : nullptr;
}

void ServerListDocument::AddItem(std::unique_ptr<ServerListGroup> group) {
    m_group.push_back(std::move(group));
}

// Frees the groups with their entries, so pointers taken from Items dangle afterwards; the URL
// fields and Fcustom keep their values.
void ServerListDocument::Clear() {
    while (!m_group.empty())
        m_group.pop_back();
}

bool ServerListDocument::InitServerLst(const QString& GameList) {
    WriteLog(QStringLiteral("InitServerLst Begin"));
    if (GameList.isEmpty())
        return false;
    // Runs before parsing, so a text that fails to parse leaves the earlier URL fields beside an
    // empty group list.
    Clear();
    const auto document = parseDocument(GameList);
    if (!document)
        return false;
    const QJsonObject& json = *document;
    // Some other answer (an error object of the web service, say) is no server
    // list: loading it would replace the cached list with nothing.
    if (!json.contains(QLatin1String("serverGroup")) && !json.contains(QLatin1String("custom")) &&
        !json.contains(QLatin1String("serverData"))) {
        WriteLog(QStringLiteral("InitServerLst 文档不是服务器列表"));
        return false;
    }

    FresURL = readText(json, QStringLiteral("resURL"));
    FsceneURL = readText(json, QStringLiteral("sceneURL"));
    FgmResURL = readText(json, QStringLiteral("gmResURL"));
    FresVer = readText(json, QStringLiteral("resVer"));
    Frefer = readText(json, QStringLiteral("refer"));
    FsrvRoot = readText(json, QStringLiteral("srvRoot"));

    // toArray gives an empty array when the member is missing or of another type, so the loop then
    // adds no groups.
    for (const QJsonValue& value : json.value(QLatin1String("serverGroup")).toArray()) {
        const QJsonObject group = value.toObject();
        AddItem(std::make_unique<ServerListGroup>(readText(group, QStringLiteral("name")),
                                                  readInteger(group, QStringLiteral("tag")),
                                                  readInteger(group, QStringLiteral("hide"))));
    }
    Fcustom.hideCopyright = readInteger(json.value(QLatin1String("custom")).toObject(),
                                        QStringLiteral("hideCopyright"));

    // A document without these members has no groups, no flag and no servers.
    if (!json.contains(QLatin1String("serverGroup")) || !json.contains(QLatin1String("custom")) ||
        !json.value(QLatin1String("serverData")).isArray())
        WriteLog(QStringLiteral("InitServerLst 文档缺少 serverGroup、custom 或 serverData"));

    const QJsonArray serverData = json.value(QLatin1String("serverData")).toArray();
    // A list of many thousand servers would fill the run log on every start.
    constexpr int kServersLogged = 100;
    int servers = 0;
    // Groups form the outer loop, so entries keep document order within a group, and two groups
    // sharing a tag each get their own entry for the same server.
    for (const auto& group : m_group) {
        for (const QJsonValue& value : serverData) {
            const QJsonObject entry = value.toObject();
            if (readInteger(entry, QStringLiteral("tag")) != group->Tag)
                continue;
            // With mainsrvid 12 and srvRoot "root" the default host is "s12-root"; a non-empty
            // srvip replaces it below.
            QString host = QStringLiteral("s%1-%2")
                               .arg(readInteger(entry, QStringLiteral("mainsrvid")))
                               .arg(FsrvRoot);
            // Servers in state 5 are skipped before they are counted, logged or added.
            if (readInteger(entry, QStringLiteral("state")) == 5)
                continue;
            const QString srvip = readText(entry, QStringLiteral("srvip"));
            if (!srvip.isEmpty())
                host = srvip;
            if (++servers <= kServersLogged)
                WriteLog(QStringLiteral("InitServerLst child node servip ") + host);
            group->AddItem(std::make_unique<ServerListEntry>(
                readText(entry, QStringLiteral("name_color")), host,
                readText(entry, QStringLiteral("srvid")),
                readText(entry, QStringLiteral("srvname")), readText(entry, QStringLiteral("port")),
                readText(entry, QStringLiteral("beta")), readText(entry, QStringLiteral("state")),
                readText(entry, QStringLiteral("urlsuffix")),
                readText(entry, QStringLiteral("proxyport")),
                readInteger(entry, QStringLiteral("tag")),
                readInteger(entry, QStringLiteral("mainsrvid"))));
        }
    }
    // With 250 entries added, 100 were logged singly and this line reports 150 more.
    if (servers > kServersLogged)
        WriteLog(QStringLiteral("InitServerLst child node servip: %1 more")
                     .arg(servers - kServersLogged));
    WriteLog(QStringLiteral("InitServerLst End"));
    // Also reached with no groups or servers, as when the document holds just custom.
    return true;
}

} // namespace catalogue
