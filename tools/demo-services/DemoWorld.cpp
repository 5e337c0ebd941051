/*
 * Builds a whole demo operator on the local machine: account platform, package server, news page,
 * catalogue and login gates, each on its own port. The constructor does the work in a fixed order,
 * because servePackages() leaves behind the bytes, digests and held server that serveCatalogue()
 * then publishes. Options switch single faults on, such as a withheld package or a spoiled
 * signature. Problems are appended to m_error and the setup goes on, so one run can report
 * several. operatorConfig() gives the launcher settings that point at these services, and
 * describe() lists them for the person running the demo.
 */
#include "DemoWorld.h"

#include "crypto/Sha256.h"
#include "launch/ParamFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <span>

namespace demo {

namespace {

struct DemoServer {
    int group;
    int id;
    const char* name;
    int state;      // 1 good, 2 busy, 4 maintenance
    int portOffset; // from the base port; 0: no gate runs
};

// The gates are opened from this list, whichever list the catalogue publishes. The merged server
// 103 has offset 10, so it is reached at the gate opened for 101.
const DemoServer kServers[] = {
    {1, 101, "电信一区", 2, 10},
    {1, 102, "电信二区", 1, 11},
    {2, 201, "网通一区", 4, 0},
};

// The list after the first group's servers were merged into one.
const DemoServer kMergedServers[] = {
    {1, 103, "电信合区", 1, 10},
    {2, 201, "网通一区", 4, 0},
};

// HTML where the mod list's JSON is expected, as a network's sign-in page would answer in its
// place.
const QByteArray kPortalPage = "<!DOCTYPE html><html><head><title>Wi-Fi</title></head>"
                               "<body><h1>Please sign in to use this network</h1></body></html>";

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The update items the demo catalogue publishes: a system file fetched before
// the game may start and a background archive fetched after it.
QByteArray demoSystemFile() {
    // Each block is 64 bytes, a 16-digit number and 48 letters, so 49152 blocks make exactly 3
    // MiB. The content depends on nothing else: every call gives the same bytes, and digests taken
    // in one place match the file served from another.
    QByteArray bytes;
    for (int block = 0; bytes.size() < 3 * 1024 * 1024; ++block)
        bytes += QByteArray::number(block).rightJustified(16, '0') + QByteArray(48, 'd');
    return bytes;
}

const QByteArray kDemoTheme = QByteArrayLiteral("demo background theme 1.0\n");

QString md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

// A port that is taken adds a line to m_error and the remaining services are still set up.
DemoWorld::DemoWorld(const config::BuildSettings& settings, Options options)
    : m_settings(settings), m_keys(settings), m_options(options) {
    // The platform's port comes from the build settings, not from basePort; a URL that names no
    // port means 80.
    m_platformPort = static_cast<quint16>(QUrl(settings.PlatformBaseUrl).port(80));
    m_platform =
        std::make_unique<peers::FakeAccountPlatform>(settings.PlatformSignKey, m_platformPort);
    if (!m_platform->listening())
        m_error += QStringLiteral("account platform: port %1 is taken\n").arg(m_platformPort);
    m_platform->addAccount({QStringLiteral("demo"), QStringLiteral("demo1234"), QString(), true});
    m_platform->addAccount({QStringLiteral("13800138000"), QStringLiteral("phone1234"),
                            QStringLiteral("13800138000"), true});
    // No message goes to a phone, so the code is printed for the user to type in. Qt::endl flushes
    // it, which makes it appear at once even when the output is piped.
    m_platform->onCodeSent([](const QString& phone, const QString& code) {
        QTextStream(stdout) << "demo-services: SMS code for " << phone << ": " << code << Qt::endl;
    });

    m_packages =
        std::make_unique<peers::FakePackageServer>(static_cast<quint16>(m_options.basePort + 1));
    if (!m_packages->listening())
        m_error += QStringLiteral("package server: port %1 is taken\n").arg(m_options.basePort + 1);
    // Must run before serveCatalogue(), which publishes the digests of m_music, m_versionDocument
    // and the packages, and the address of the held background server if there is one.
    servePackages();

    m_news = std::make_unique<DemoNews>(static_cast<quint16>(m_options.basePort + 2));
    if (!m_news->listening())
        m_error += QStringLiteral("news page: port %1 is taken\n").arg(m_options.basePort + 2);

    // The catalogue may name a launcher the package server carries.
    if (!m_options.catalogueDown) {
        // With catalogueDown set, m_catalogue stays null and this class opens nothing on the base
        // port; describe() tests the pointer for that reason.
        m_catalogue = std::make_unique<peers::FakeCatalogueService>(settings.CatalogueSignKey,
                                                                    m_options.basePort);
        if (!m_catalogue->listening())
            m_error +=
                QStringLiteral("catalogue service: port %1 is taken\n").arg(m_options.basePort);
        serveCatalogue();
        m_catalogue->http().holdAnswers(m_options.holdCatalogue);
    }

    for (const DemoServer& server : kServers) {
        // A server under maintenance gets no gate, though the catalogue still lists it.
        if (server.portOffset == 0)
            continue;
        const quint16 port = static_cast<quint16>(m_options.basePort + server.portOffset);
        auto gate = std::make_unique<peers::FakeLoginGate>(settings, m_keys, port);
        if (!gate->listening())
            m_error += QStringLiteral("login gate %1: port %2 is taken\n")
                           .arg(QString::fromUtf8(server.name))
                           .arg(port);
        m_gates.push_back(std::move(gate));
    }
}

// The path is put in last, so percent signs in it, such as the %20 of an encoded launcher name,
// are not taken for place markers. It has to start with a slash, since none is added here.
QString DemoWorld::url(quint16 port, const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

// Publishes the chain the launcher follows: the gateway names the mod list, and the mod list names
// the server list and the package folder. The updates are completed and signed first, because they
// are embedded in the mod list as they stand.
void DemoWorld::serveCatalogue() {
    const quint16 base = m_options.basePort;
    m_catalogue->serveGateway(QStringLiteral("/gateway"),
                              {url(base, QStringLiteral("/gsl/mod_list.json"))});
    // Three addresses with three outcomes: the main one fails with 503, the first backup gives a
    // web page, and the second gives the real mod list. operatorConfig() hands out the backups
    // under the same option.
    if (m_options.captivePortal) {
        m_catalogue->failWith(QStringLiteral("/gateway"), 503);
        m_catalogue->servePlain(QStringLiteral("/portal"), kPortalPage);
    }
    QJsonObject updates = updateItems();
    if (!m_options.newLauncher.isEmpty()) {
        m_launcherUpdate = launcherUpdate();
        // The launcher fields sit beside UpdateItems in one object, so a signature made below
        // covers them too. If the new launcher could not be read there are none to add.
        for (auto field = m_launcherUpdate.constBegin(); field != m_launcherUpdate.constEnd();
             ++field)
            updates.insert(field.key(), field.value());
    }
    if (m_options.signing) {
        // Sizes are published only when signing. They are matched by position, so this order,
        // system file then music, must follow the order in updateItems().
        updates = withSizes(updates, {demoSystemFile().size(), m_music.size()}, m_launcherSize);
        updates.insert(QStringLiteral("Serial"), m_options.signing->serial);
        updates.insert(QStringLiteral("Packages"), signedPackages());
        // The digest is of the document as published, not as served: a cut or replaced one no
        // longer matches it.
        updates.insert(
            QStringLiteral("ClientVersion"),
            QJsonObject{{QStringLiteral("SHA256"), crypto::sha256Hex(m_versionDocument)}});
        QString error;
        // On failure this returns an empty object, so the mod list goes out with empty updates and
        // the reason lands in m_error.
        updates = signedUpdatesMember(updates, *m_options.signing, error);
        if (!error.isEmpty())
            m_error +=
                QStringLiteral("catalogue service: cannot sign the updates: %1\n").arg(error);
    }
    // Built once and served under two paths, so the backup copy cannot differ from the main one.
    const QByteArray modList =
        json({{QStringLiteral("resVer"), QStringLiteral("?v=1")},
              {QStringLiteral("gameType"), QStringLiteral("vq")},
              {QStringLiteral("modData"),
               QJsonArray{QJsonObject{
                   {QStringLiteral("srvlist"), url(base, QStringLiteral("/gsl/server_list.json"))},
                   {QStringLiteral("winURL"),
                    url(static_cast<quint16>(base + 1), QStringLiteral("/packages/"))}}}},
              {QStringLiteral("updates"), updates}});
    m_catalogue->serveModList(QStringLiteral("/gsl/mod_list.json"), modList);
    // The backup addresses are asked without a signature.
    m_catalogue->servePlain(QStringLiteral("/backup/mod_list.json"), modList);

    QJsonArray servers;
    const auto listed = m_options.mergedServers ? std::span<const DemoServer>(kMergedServers)
                                                : std::span<const DemoServer>(kServers);
    for (const DemoServer& server : listed) {
        // A server without a gate still needs a port in the list. Offset 12 is one this class does
        // not open: with a base of 9000, server 201 is listed at 9012.
        const int port = server.portOffset ? base + server.portOffset : base + 12;
        servers.append(QJsonObject{{QStringLiteral("tag"), server.group},
                                   {QStringLiteral("srvid"), QString::number(server.id)},
                                   {QStringLiteral("srvname"), QString::fromUtf8(server.name)},
                                   {QStringLiteral("srvip"), QStringLiteral("127.0.0.1")},
                                   {QStringLiteral("port"), QString::number(port)},
                                   {QStringLiteral("state"), server.state}});
    }
    // The tag ties servers to groups: a server with tag 2 belongs to the group published with tag
    // 2, so a new group number in the server tables needs an entry here.
    m_catalogue->serveServerList(
        QStringLiteral("/gsl/server_list.json"),
        json({{QStringLiteral("srvRoot"), QStringLiteral("demo")},
              {QStringLiteral("serverGroup"),
               QJsonArray{QJsonObject{{QStringLiteral("tag"), 1},
                                      {QStringLiteral("name"), QStringLiteral("电信")}},
                          QJsonObject{{QStringLiteral("tag"), 2},
                                      {QStringLiteral("name"), QStringLiteral("网通")}}}},
              {QStringLiteral("custom"), QJsonObject{}},
              {QStringLiteral("serverData"), servers}}));
    // Only the first requests fail; with 2, the third one gets the list. This lets a launcher's
    // retry be seen to succeed.
    if (m_options.serverListFailures > 0)
        m_catalogue->failNext(QStringLiteral("/gsl/server_list.json"), m_options.serverListFailures,
                              503);
}

// Adds a size to each update item by position and leaves items beyond the end of itemSizes as they
// are. The launcher's size is added only when it is not negative and a launcher is announced at
// all.
QJsonObject DemoWorld::withSizes(QJsonObject updates, const QList<qint64>& itemSizes,
                                 qint64 launcherSize) {
    QJsonArray items = updates.value(QStringLiteral("UpdateItems")).toArray();
    for (qsizetype i = 0; i < items.size() && i < itemSizes.size(); ++i) {
        // toObject() gives a copy, so the changed item has to be written back into the array, and
        // the array into updates.
        QJsonObject item = items[i].toObject();
        item.insert(QStringLiteral("Size"), itemSizes[i]);
        items[i] = item;
    }
    updates.insert(QStringLiteral("UpdateItems"), items);
    if (launcherSize >= 0 && updates.contains(QStringLiteral("LoginVerURL")))
        updates.insert(QStringLiteral("LoginVerSize"), launcherSize);
    return updates;
}

QJsonObject DemoWorld::updateItems() const {
    const auto packageUrl = [this](const QString& path) {
        return url(static_cast<quint16>(m_options.basePort + 1), path);
    };
    return {
        {QStringLiteral("UpdateItems"),
         QJsonArray{
             QJsonObject{
                 {QStringLiteral("Name"), QStringLiteral("patch")},
                 {QStringLiteral("Url"), packageUrl(QStringLiteral("/updates/DemoPatch.dat"))},
                 {QStringLiteral("Code"), md5Of(demoSystemFile())},
                 {QStringLiteral("SHA256"), crypto::sha256Hex(demoSystemFile())},
                 {QStringLiteral("FileName"), QStringLiteral("DemoPatch.dat")},
                 {QStringLiteral("Path"), QStringLiteral("data")},
                 {QStringLiteral("DownType"), QStringLiteral("dtSystem")}},
             QJsonObject{{QStringLiteral("Name"), QStringLiteral("music")},
                         {QStringLiteral("Url"),
                          m_heldBackground ? m_heldBackground->baseUrl() +
                                                 QStringLiteral("/updates/DemoMusic.zip")
                                           : packageUrl(QStringLiteral("/updates/DemoMusic.zip"))},
                         {QStringLiteral("Code"), md5Of(kDemoTheme)},
                         {QStringLiteral("SHA256"), crypto::sha256Hex(m_music)},
                         {QStringLiteral("Zip"), true},
                         {QStringLiteral("FileName"), QStringLiteral("theme.txt")},
                         {QStringLiteral("Path"), QStringLiteral("music")},
                         {QStringLiteral("DownType"), QStringLiteral("dtBackground")}}}}};
}

// Fills the package server and keeps what the catalogue needs later. An unreadable client program
// ends it before any file is served.
void DemoWorld::servePackages() {
    QFile client(m_options.clientProgram);
    if (!client.open(QIODevice::ReadOnly)) {
        m_error += QStringLiteral("package server: cannot read the client program %1\n")
                       .arg(m_options.clientProgram);
        return;
    }
    // The parameter file a fresh client carries, as the launcher writes it.
    QTemporaryDir scratch;
    // The parameter file is written to disk and read back, so the package carries exactly what
    // WriteParamFile() produces. The folder goes when scratch is destroyed, after env, which is
    // declared later, has closed its file.
    const QString envPath = scratch.filePath(QStringLiteral("env.json"));
    if (const base::Status written = launch::WriteParamFile(
            envPath, {{QStringLiteral("channel"), 7}, {QStringLiteral("gm"), 1}},
            m_settings.ParamFileKey);
        !written) {
        m_error += QStringLiteral("package server: %1\n").arg(written.error());
        return;
    }
    QFile env(envPath);
    env.open(QIODevice::ReadOnly);

    // What a hostile server would put in place of what the operator signed.
    const QByteArray systemFile =
        tampered(Tamper::ServedFile) ? demoSystemFile().replace(0, 5, "spoil") : demoSystemFile();
    // The spoiled copy has its first five bytes replaced by five others. Its size stays 3 MiB, so
    // a size check passes and only the digests show the change.
    m_packages->serveFile(QStringLiteral("/updates/DemoPatch.dat"), systemFile);
    m_music = peers::makeZip({{QStringLiteral("theme.txt"), kDemoTheme},
                              {QStringLiteral("credits.txt"), QByteArrayLiteral("demo music\n")}});
    m_packages->serveFile(QStringLiteral("/updates/DemoMusic.zip"), m_music);
    // The music then comes from a server of its own that holds its answers, so the download hangs
    // while the package server goes on answering. updateItems() picks the address by whether this
    // server exists.
    if (m_options.holdBackground) {
        m_heldBackground = std::make_unique<peers::FakeHttpServer>();
        m_heldBackground->holdAnswers(true);
    }

    const QString root = QStringLiteral("/packages/");
    // What a hostile server would serve in place of the published document.
    m_versionDocument = QByteArrayLiteral("{\"version\": \"1.0\"}");
    // What is served may differ from what is signed. Cutting four bytes leaves {"version": "1,
    // which is not valid JSON; the tampered one is valid and just as long, but has another digest.
    // If both are asked for, the cut wins.
    QByteArray servedDocument = m_versionDocument;
    if (m_options.corruptVersionDocument)
        servedDocument.chop(4);
    else if (tampered(Tamper::VersionDocument))
        servedDocument = QByteArrayLiteral("{\"version\": \"0.9\"}");
    m_packages->serveFile(root + QStringLiteral("mod_fgvq_version.txt"), servedDocument);
    QList<std::pair<QString, QByteArray>> packages = {
        {QStringLiteral("mod_fgvq.zip"),
         peers::makeZip({{QStringLiteral("Game.exe"), client.readAll(), true},
                         {QStringLiteral("env.json"), env.readAll()}})}};
    // A withheld patch is left out of the list altogether, so it is neither served nor entered
    // among the signed packages.
    if (!m_options.withholdPatch)
        packages.append({QStringLiteral("mod_fgvq_patch.zip"),
                         peers::makeZip({{QStringLiteral("patch-notes.txt"),
                                          QByteArrayLiteral("demo patch 1.0\n")}})});
    // Must come before the loop below, which serves what the kit adds to the list and records its
    // digest.
    if (!m_options.firstAidKit.isEmpty())
        serveFirstAidKit(packages);
    // Serving and recording from the same bytes keeps each signed digest and size true to its
    // download.
    for (const auto& [name, bytes] : packages) {
        m_packages->serveFile(root + name, bytes);
        m_signedPackages.insert(name,
                                QJsonObject{{QStringLiteral("SHA256"), crypto::sha256Hex(bytes)},
                                            {QStringLiteral("Size"), bytes.size()}});
    }
}

// Offers one kit file under both the 32 and the 64 name. The archives join the caller's list and
// so get signed entries; the small version documents are served directly and get none. If the kit
// cannot be read, the other packages are still served.
void DemoWorld::serveFirstAidKit(QList<std::pair<QString, QByteArray>>& packages) {
    QFile kit(m_options.firstAidKit);
    if (!kit.open(QIODevice::ReadOnly)) {
        m_error += QStringLiteral("package server: cannot read the first-aid kit %1\n")
                       .arg(m_options.firstAidKit);
        return;
    }
    const QByteArray bytes = kit.readAll();
    for (const char* bits : {"32", "64"}) {
        m_packages->serveFile(
            QStringLiteral("/packages/mod_360version_%1.txt").arg(QLatin1String(bits)),
            QByteArrayLiteral("{\"version\": 2}"));
        packages.append({QStringLiteral("360compkill_%1.zip").arg(QLatin1String(bits)), bytes});
    }
}

// False when the run is not signed, so callers need not test for signing first.
bool DemoWorld::tampered(Tamper tamper) const {
    return m_options.signing && m_options.signing->tamper == tamper;
}

// Works on a copy. The unlisted package can still be downloaded; it is only missing from what the
// operator signed.
QJsonObject DemoWorld::signedPackages() const {
    QJsonObject packages = m_signedPackages;
    if (tampered(Tamper::UnlistedPackage))
        packages.remove(QStringLiteral("mod_fgvq.zip"));
    return packages;
}

// Serves the new launcher and returns the fields that announce it, or none if the file cannot be
// read. It also sets m_launcherSize, so it has to run before withSizes() is given that value.
QJsonObject DemoWorld::launcherUpdate() {
    QFile file(m_options.newLauncher);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error += QStringLiteral("package server: cannot read the new launcher %1\n")
                       .arg(m_options.newLauncher);
        return {};
    }
    const QByteArray bytes = file.readAll();
    m_launcherSize = bytes.size();
    const QString name = m_options.newLauncherName.isEmpty()
                             ? QFileInfo(m_options.newLauncher).fileName()
                             : m_options.newLauncherName;
    const QString path = QStringLiteral("/launcher/") + name;
    m_packages->serveFile(path, bytes);
    // The MD5 is in upper case here, unlike the lower-case Code of the update items. A digest
    // given in the options replaces it unchecked, so a run can announce one that does not fit the
    // file.
    const QString digest =
        m_options.newLauncherDigest.isEmpty()
            ? QString::fromLatin1(
                  QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper())
            : m_options.newLauncherDigest;
    // The file is served under the plain path, but the address is encoded with slashes kept:
    // /launcher/New Game.exe becomes /launcher/New%20Game.exe. For a spoiled launcher digest,
    // SHA256 is taken over the bytes plus five more, while the file and its MD5 stay as they were.
    return {{QStringLiteral("LoginVerURL"),
             url(static_cast<quint16>(m_options.basePort + 1),
                 QString::fromLatin1(QUrl::toPercentEncoding(path, "/")))},
            {QStringLiteral("LoginVerFile"), name},
            {QStringLiteral("LoginVerMD5"), digest},
            {QStringLiteral("LoginVerSHA256"),
             crypto::sha256Hex(tampered(Tamper::LauncherDigest) ? bytes + "spoil" : bytes)},
            {QStringLiteral("LoginVerKind"), QStringLiteral("dkHttp")},
            {QStringLiteral("LoginVerZip"), false}};
}

// The numbers 7 and 1 are the same as the channel and gm values that servePackages() writes into
// the client's env.json; keep the two in step.
QJsonObject DemoWorld::operatorConfig() const {
    QJsonObject config{
        {QStringLiteral("sTitle"), QStringLiteral("演示登陆器")},
        {QStringLiteral("sAppName"), QStringLiteral("DemoLauncher")},
        {QStringLiteral("ServerListURL"), url(m_options.basePort, QStringLiteral("/gateway"))},
        {QStringLiteral("nGMChannel"), 7},
        {QStringLiteral("nGMNum"), 1}};
    if (m_options.captivePortal) {
        // The first backup leads to the portal page and the second straight to the mod list,
        // without a gateway step.
        config.insert(QStringLiteral("ServerListURL2"),
                      url(m_options.basePort, QStringLiteral("/portal")));
        config.insert(QStringLiteral("ServerListURL3"),
                      url(m_options.basePort, QStringLiteral("/backup/mod_list.json")));
    }
    return config;
}

// Reports the setup from the options and from what the constructor built, so call it on a finished
// object. Each line for a fault appears only when that fault was asked for.
QStringList DemoWorld::describe() const {
    QStringList lines;
    const quint16 base = m_options.basePort;
    if (m_catalogue)
        lines << QStringLiteral("catalogue service  %1%2")
                     .arg(url(base, QStringLiteral("/gateway")),
                          m_options.holdCatalogue ? QStringLiteral(" (holding every answer)")
                                                  : QString());
    else
        lines << QStringLiteral("catalogue service  down (port %1 stays closed)").arg(base);
    lines << QStringLiteral("account platform   %1/v1/").arg(url(m_platformPort, QString()));
    lines << QStringLiteral("news page          %1").arg(m_news->pageUrl());
    lines << QStringLiteral("package server     %1 (mod_fgvq.zip, mod_fgvq_patch.zip, "
                            "mod_fgvq_version.txt)")
                 .arg(url(static_cast<quint16>(base + 1), QStringLiteral("/packages/")));
    // The name and MD5 are read from the published fields, so they show what the launcher is told,
    // including a digest set by hand. Both are blank if the file could not be read.
    if (!m_options.newLauncher.isEmpty())
        lines << QStringLiteral("new launcher       %1 as %2, announced with MD5 %3")
                     .arg(m_options.newLauncher, m_launcherUpdate[u"LoginVerFile"].toString(),
                          m_launcherUpdate[u"LoginVerMD5"].toString());
    if (m_heldBackground)
        lines << QStringLiteral("background item    %1 never answers")
                     .arg(m_heldBackground->baseUrl() + QStringLiteral("/updates/DemoMusic.zip"));
    if (m_options.withholdPatch)
        lines << QStringLiteral("package server     withholds mod_fgvq_patch.zip (404)");
    if (m_options.corruptVersionDocument)
        lines << QStringLiteral("package server     serves mod_fgvq_version.txt cut short");
    if (!m_options.firstAidKit.isEmpty())
        lines << QStringLiteral("first-aid kit      %1 as version 2").arg(m_options.firstAidKit);
    if (m_options.signing)
        lines << QStringLiteral("updates            signed, Serial %1, expires in a week%2")
                     .arg(m_options.signing->serial)
                     .arg(m_options.signing->tamper == Tamper::None
                              ? QString()
                              : QStringLiteral(" (spoiled on purpose)"));
    if (m_options.serverListFailures > 0)
        lines << QStringLiteral("server list        answers 503 to its first %1 request(s)")
                     .arg(m_options.serverListFailures);
    if (m_options.captivePortal)
        lines << QStringLiteral("catalogue service  main address 503, backup 1 %1 (a portal's "
                                "page), backup 2 %2")
                     .arg(url(base, QStringLiteral("/portal")),
                          url(base, QStringLiteral("/backup/mod_list.json")));
    lines << QStringLiteral("accounts           demo / demo1234; phone 13800138000 (codes "
                            "printed here)");
    // The same choice as in serveCatalogue(), so the lines name the servers the launcher will see.
    // With merged servers, the gate at offset 11 is open but not mentioned.
    const auto listed = m_options.mergedServers ? std::span<const DemoServer>(kMergedServers)
                                                : std::span<const DemoServer>(kServers);
    for (const DemoServer& server : listed)
        lines << (server.portOffset
                      ? QStringLiteral("login gate         %1 (%2) on 127.0.0.1:%3")
                            .arg(QString::fromUtf8(server.name))
                            .arg(server.id)
                            .arg(base + server.portOffset)
                      : QStringLiteral("login gate         %1 (%2) under maintenance, no gate")
                            .arg(QString::fromUtf8(server.name))
                            .arg(server.id));
    return lines;
}

} // namespace demo
