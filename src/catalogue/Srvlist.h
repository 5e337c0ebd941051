#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace catalogue {

struct TcustomRec {
    qint32 hideCopyright = 0;
};

// One "serverData" element of a group.
class TServerItem_JSON {
public:
    TServerItem_JSON(QString color, QString host, QString srvid, QString srvname, QString port,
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
class TServerGroupItem {
public:
    TServerGroupItem(QString name, qint32 tag, qint32 hide);

    QString Name;
    qint32 Tag = 0;
    qint32 Hide = 0;

    void AddItem(std::unique_ptr<TServerItem_JSON> item);
    int Count() const { return static_cast<int>(FserverData.size()); }
    TServerItem_JSON* Items(int index) const; // nothing outside the range
    void Clear() { FserverData.clear(); }

private:
    std::vector<std::unique_ptr<TServerItem_JSON>> FserverData;
};

// The server list document read into groups of entries.
class TSrvlist {
public:
    QString FresURL;
    QString FsceneURL;
    QString FgmResURL;
    QString FresVer;
    QString Frefer;
    QString FsrvRoot;
    TcustomRec Fcustom;

    int Count() const { return static_cast<int>(m_group.size()); }
    TServerGroupItem* Items(int index) const; // nothing outside the range
    void AddItem(std::unique_ptr<TServerGroupItem> group);
    void Clear();

    // False for an empty text (groups kept), one that is not JSON or a JSON
    // object with none of the server list's members (no groups).
    bool InitServerLst(const QString& GameList);

private:
    std::vector<std::unique_ptr<TServerGroupItem>> m_group;
};

} // namespace catalogue
