#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace catalogue {

struct ServerListCustom {
    qint32 hideCopyright = 0;
};

// One "serverData" element of a group.
class ServerListEntry {
public:
    ServerListEntry(QString color, QString host, QString srvid, QString srvname, QString port,
                    QString beta, QString state, QString urlsuffix, QString proxyPort, qint32 tag,
                    qint32 mainsrvid);

    QString Color;
    QString Host;
    QString Srvid;
    QString Srvname;
    QString Port;
    QString portxy;
    QString beta;
    QString State;
    QString urlsuffix;
    qint32 mainsrvid = 0;
    qint32 Tag = 0;
    bool Connected = false;
    QString HomePage;
};

// One "serverGroup" element with the entries that name its tag.
class ServerListGroup {
public:
    ServerListGroup(QString name, qint32 tag, qint32 hide);

    QString Name;
    qint32 Tag = 0;
    qint32 Hide = 0;

    void AddItem(std::unique_ptr<ServerListEntry> item);
    int Count() const { return static_cast<int>(m_entries.size()); }
    ServerListEntry* Items(int index) const; // nothing outside the range
    void Clear() { m_entries.clear(); }

private:
    std::vector<std::unique_ptr<ServerListEntry>> m_entries;
};

// The server list document read into groups of entries.
class ServerListDocument {
public:
    QString FresURL;
    QString FsceneURL;
    QString FgmResURL;
    QString FresVer;
    QString Frefer;
    QString FsrvRoot;
    ServerListCustom Fcustom;

    int Count() const { return static_cast<int>(m_group.size()); }
    ServerListGroup* Items(int index) const; // nothing outside the range
    void AddItem(std::unique_ptr<ServerListGroup> group);
    void Clear();

    // False for an empty text (groups kept), one that is not JSON or a JSON
    // object with none of the server list's members (no groups).
    bool InitServerLst(const QString& GameList);

private:
    std::vector<std::unique_ptr<ServerListGroup>> m_group;
};

} // namespace catalogue
