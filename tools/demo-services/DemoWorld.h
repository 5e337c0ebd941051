#pragma once

#include "DemoNews.h"
#include "DemoSigning.h"
#include "config/BuildSettings.h"
#include "config/KeyRing.h"
#include "peers/FakeAccountPlatform.h"
#include "peers/FakeCatalogueService.h"
#include "peers/FakeLoginGate.h"
#include "peers/FakePackageServer.h"

#include <QJsonObject>
#include <memory>
#include <vector>

namespace demo {

// The small world the demo launcher lives in, on 127.0.0.1: the operator's
// catalogue service and news page, the account platform, one login gate per
// open server and the package server of the game client.
class DemoWorld {
public:
    struct Options {
        quint16 basePort = 18100; // catalogue; packages +1; news page +2; gates +10 onwards
        bool catalogueDown = false;
        bool holdCatalogue = false;
        int serverListFailures = 0; // the server list's first requests answer 503
        // The main address answers 503, the first backup a captive portal's
        // page and the second backup the mod information.
        bool captivePortal = false;
        bool mergedServers = false; // the two servers of the first group became one
        QString clientProgram;      // served as the client's main program
        // A new launcher the catalogue names: served by the package server
        // under `newLauncherName` (default: the file's own name), announced
        // with its MD5 unless `newLauncherDigest` says otherwise.
        QString newLauncher;
        QString newLauncherName;
        QString newLauncherDigest;
        bool withholdPatch = false; // the client's patch package answers 404
        // The client's version document is served cut short, so it cannot be read.
        bool corruptVersionDocument = false;
        bool holdBackground = false; // the background item's server never answers
        QString firstAidKit;         // a zip served as the first-aid package, version 2
        // Set: the updates are published signed.
        std::optional<Signing> signing;
    };

    DemoWorld(const config::BuildSettings& settings, Options options);

    // Empty when every peer listens, else what could not be started.
    QString startError() const { return m_error; }
    // The operator configuration that `launcher-tool pack` takes.
    QJsonObject operatorConfig() const;
    // What the world serves, one line each.
    QStringList describe() const;

private:
    QString url(quint16 port, const QString& path) const;
    void serveCatalogue();
    void servePackages();
    // The "updates" member of the demo's mod information.
    QJsonObject updateItems() const;
    // The mod information's "updates" member naming the new launcher.
    QJsonObject launcherUpdate();
    // The packages the signed updates list, spoiled as asked.
    QJsonObject signedPackages() const;
    // The update items and the launcher with the sizes of what is served.
    static QJsonObject withSizes(QJsonObject updates, const QList<qint64>& itemSizes,
                                 qint64 launcherSize);
    bool tampered(Tamper tamper) const;
    void serveFirstAidKit(QList<std::pair<QString, QByteArray>>& packages);

    const config::BuildSettings& m_settings;
    config::KeyRing m_keys;
    Options m_options;
    quint16 m_platformPort = 0;
    std::unique_ptr<peers::FakeCatalogueService> m_catalogue;
    std::unique_ptr<peers::FakeAccountPlatform> m_platform;
    std::vector<std::unique_ptr<peers::FakeLoginGate>> m_gates;
    std::unique_ptr<peers::FakePackageServer> m_packages;
    std::unique_ptr<DemoNews> m_news;
    std::unique_ptr<peers::FakeHttpServer> m_heldBackground;
    QJsonObject m_launcherUpdate;
    // Served package name -> {"SHA256", "Size"}.
    QJsonObject m_signedPackages;
    QByteArray m_music;           // the background item's archive as served
    QByteArray m_versionDocument; // the client's version document the operator published
    qint64 m_launcherSize = -1;
    QString m_error;
};

} // namespace demo
