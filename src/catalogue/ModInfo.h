#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>

namespace catalogue {

struct ModDate {
    QString id, name, logo, srvlist, operid, winURL, noticeURL, homeURL, helpURL;
};

// The mod information document: which game type the launcher serves and
// where the server list and the client packages are.
class ModInfo {
public:
    QString resURL;
    QString resVer;
    QString refer;
    qint32 urlsuffix = 0;
    qint32 currVersion = 0;
    qint32 reviewVersion = 0;
    ModDate ModeItemAray;
    // The optional "updates" member as given; undefined when absent.
    QJsonValue updates;

    QString WinUrl() const { return ModeItemAray.winURL; }
    QString NoticeUrl() const { return ModeItemAray.noticeURL; }
    QString HomeUrl() const { return ModeItemAray.homeURL; }
    QString HelpUrl() const { return ModeItemAray.helpURL; }
    QString Ver() const { return resVer; }
    QString ServerLstUrl() const { return ModeItemAray.srvlist; }
    void setServerLstUrl(const QString& url) { ModeItemAray.srvlist = url; }

    // False when the text is empty or is not JSON even after unscrambling.
    bool InitModinfo(const QString& Source, QString& GameType,
                     const QHash<char16_t, QChar>& substitution);
};

inline const QString kUnityGameType = QStringLiteral("vq25D");

// Undoes the publisher's character substitution of a scrambled document.
QString UnscrambleModText(const QString& text, const QHash<char16_t, QChar>& substitution);

} // namespace catalogue
