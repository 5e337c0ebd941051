/*
 * Turns the command line into DemoWorld::Options, starts the world from them and keeps it
 * answering in the event loop until SIGINT or SIGTERM. The options are checked before the world is
 * built, so a bad value ends the run before a peer listens. The operator configuration is written
 * next, then the signal handlers go in and the ready line is printed, so whoever waits for that
 * line finds the file complete. A signal reaches the event loop through a pipe, and leaving the
 * loop lets main() unwind and destroy the world.
 */
#include "DemoWorld.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

namespace {

// Index 0 is the read end the event loop watches, index 1 the write end the handler uses. It is
// global because a signal handler receives nothing but the signal number.
int g_signalPipe[2] = {-1, -1};

// A handler can interrupt a memory allocation or a held lock, so it makes just one
// async-signal-safe call, write(). Calling quit() from here would not be allowed.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Ctrl-C and SIGTERM end the event loop, so every peer closes its port.
void stopOnSignals(QCoreApplication& application) {
    // Without a pipe the signals keep their default action, which ends the process at once without
    // running destructors.
    if (::pipe(g_signalPipe) != 0)
        return;
    // Owned by the application, which must already exist because the notifier registers with its
    // event dispatcher. The byte is never read back, since the first activation already ends the
    // loop.
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application,
                     [] { QCoreApplication::quit(); });
    // Installed last, so onSignal() cannot run while the pipe still holds -1.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

} // namespace

// Exits with 2 for a refused option value or an unreadable key file, with 1 when the world cannot
// start or the configuration cannot be written, and otherwise with the event loop's status, which
// is 0 after quit().
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-services"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The demo launcher's outside world on 127.0.0.1: catalogue service, "
                       "account platform, login gates and package server."));
    parser.addHelpOption();
    const QCommandLineOption basePort(QStringLiteral("base-port"),
                                      QStringLiteral("First port of the catalogue service and "
                                                     "the gates (default 18100)."),
                                      QStringLiteral("port"), QStringLiteral("18100"));
    const QCommandLineOption writeConfig(
        QStringLiteral("write-config"),
        QStringLiteral("Write the operator configuration for `launcher-tool pack` to FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption catalogueDown(QStringLiteral("catalogue-down"),
                                           QStringLiteral("Leave the catalogue service off."));
    const QCommandLineOption holdCatalogue(
        QStringLiteral("hold-catalogue"),
        QStringLiteral("The catalogue service takes requests and never answers."));
    const QCommandLineOption clientProgram(
        QStringLiteral("client-program"),
        QStringLiteral("The program served as the game client's main program (default: "
                       "game-client-stub beside this program)."),
        QStringLiteral("FILE"));
    const QCommandLineOption publishLauncher(
        QStringLiteral("publish-launcher"),
        QStringLiteral("Serve FILE as a new launcher and name it, with its MD5, in the mod "
                       "information's \"updates\", so running launchers replace themselves."),
        QStringLiteral("FILE"));
    const QCommandLineOption launcherName(
        QStringLiteral("launcher-name"),
        QStringLiteral("The file name the new launcher is installed under (default: FILE's name)."),
        QStringLiteral("NAME"));
    const QCommandLineOption launcherDigest(
        QStringLiteral("launcher-digest"),
        QStringLiteral("Announce this MD5 instead of the new launcher's own (to see a refusal)."),
        QStringLiteral("HEX"));
    const QCommandLineOption sign(
        QStringLiteral("sign"),
        QStringLiteral("Publish the updates signed with the Ed25519 private key in KEYFILE "
                       "(`launcher-tool key new` makes one)."),
        QStringLiteral("KEYFILE"));
    // The default makes value() usable when --sign is given alone, while isSet() still reports
    // false for it. The check for a stray --serial below relies on that difference.
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("The Serial of the signed updates (default 1)."),
                                    QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption tamper(
        QStringLiteral("tamper"),
        QStringLiteral(
            "Spoil what is signed, to see a keyed launcher refuse it: text, signature, "
            "served-file, unlisted-package, launcher-digest, version-document or expired."),
        QStringLiteral("WHAT"));
    const QCommandLineOption withholdPatch(
        QStringLiteral("withhold-patch"),
        QStringLiteral("The package server answers 404 for the client's patch package."));
    const QCommandLineOption corruptVersionDocument(
        QStringLiteral("corrupt-version-document"),
        QStringLiteral("The package server serves the client's version document cut short."));
    const QCommandLineOption firstAidKit(
        QStringLiteral("first-aid-kit"),
        QStringLiteral("Serve the zip FILE as the first-aid package, version 2."),
        QStringLiteral("FILE"));
    const QCommandLineOption holdBackground(
        QStringLiteral("hold-background"),
        QStringLiteral("The background update item's server takes the request and never answers."));
    const QCommandLineOption failServerList(
        QStringLiteral("fail-server-list"),
        QStringLiteral("The server list answers 503 to its first N requests."),
        QStringLiteral("N"));
    const QCommandLineOption captivePortal(
        QStringLiteral("captive-portal"),
        QStringLiteral("The catalogue's main address answers 503 and its first backup a "
                       "captive portal's page (status 200); the second backup serves the mod "
                       "information."));
    const QCommandLineOption mergeServers(
        QStringLiteral("merge-servers"),
        QStringLiteral("The first group's two servers are listed as one new server (103)."));
    parser.addOptions({basePort, writeConfig, catalogueDown, holdCatalogue, clientProgram,
                       publishLauncher, launcherName, launcherDigest, sign, serial, tamper,
                       withholdPatch, corruptVersionDocument, firstAidKit, holdBackground,
                       failServerList, captivePortal, mergeServers});
    // Handles --help and unknown options itself by printing and exiting, so the code below sees
    // known options only.
    parser.process(application);

    bool portOk = false;
    const uint port = parser.value(basePort).toUInt(&portOk);
    // The limit leaves room for the ports counted up from this one: at 65500 the gates begin at
    // 65510, and 26 of them fit up to 65535. It also keeps the cast to quint16 from truncating.
    // Text that is no number, or a negative one, fails in toUInt().
    if (!portOk || port == 0 || port > 65500) {
        err << "demo-services: --base-port needs a port number up to 65500" << Qt::endl;
        return 2;
    }

    demo::DemoWorld::Options options;
    options.basePort = static_cast<quint16>(port);
    if (parser.isSet(failServerList)) {
        bool countOk = false;
        options.serverListFailures = parser.value(failServerList).toInt(&countOk);
        // An explicit 0 is refused; leaving the option out is how to get no failures.
        if (!countOk || options.serverListFailures < 1) {
            err << "demo-services: --fail-server-list needs a count of at least 1" << Qt::endl;
            return 2;
        }
    }
    options.captivePortal = parser.isSet(captivePortal);
    options.mergedServers = parser.isSet(mergeServers);
    options.catalogueDown = parser.isSet(catalogueDown);
    options.holdCatalogue = parser.isSet(holdCatalogue);
    // The default is looked up beside this program, not in the current directory, so the tool can
    // be started from anywhere.
    options.clientProgram = parser.isSet(clientProgram) ? parser.value(clientProgram)
                                                        : QCoreApplication::applicationDirPath() +
                                                              QStringLiteral("/game-client-stub");
    // An option that was not given yields an empty string, which is also what these fields hold by
    // default, so isSet() is not needed.
    options.newLauncher = parser.value(publishLauncher);
    options.newLauncherName = parser.value(launcherName);
    options.newLauncherDigest = parser.value(launcherDigest);
    options.withholdPatch = parser.isSet(withholdPatch);
    options.corruptVersionDocument = parser.isSet(corruptVersionDocument);
    options.holdBackground = parser.isSet(holdBackground);
    options.firstAidKit = parser.value(firstAidKit);
    // Options::signing is filled here alone; without --sign it stays empty and the updates are
    // published unsigned.
    if (parser.isSet(sign)) {
        QFile key(parser.value(sign));
        if (!key.open(QIODevice::ReadOnly)) {
            err << "demo-services: cannot read " << key.fileName() << ": " << key.errorString()
                << Qt::endl;
            return 2;
        }
        bool serialOk = false;
        const qint64 serialNumber = parser.value(serial).toLongLong(&serialOk);
        // An empty optional means an unknown name, which differs from Tamper::None, the value when
        // nothing is to be spoiled.
        const auto spoiled = parser.isSet(tamper) ? demo::tamperNamed(parser.value(tamper))
                                                  : std::optional(demo::Tamper::None);
        // One message covers both options. For example, a serial of -1 parses but is refused here,
        // as is a --tamper word that is not in the list.
        if (!serialOk || serialNumber < 0 || !spoiled) {
            err << "demo-services: --serial needs a whole number of at least 0 and --tamper one "
                   "of text, signature, served-file, unlisted-package, launcher-digest, "
                   "version-document, expired"
                << Qt::endl;
            return 2;
        }
        options.signing = demo::Signing{key.readAll(), serialNumber, *spoiled};
    } else if (parser.isSet(tamper) || parser.isSet(serial)) {
        err << "demo-services: --serial and --tamper go with --sign" << Qt::endl;
        return 2;
    }
    // Declared after the application and so destroyed before it, which lets the peers close while
    // Qt is still running. The world keeps a reference to the settings, so they must outlive it.
    demo::DemoWorld world(config::BuildSettings::compiledIn(), options);
    if (!world.startError().isEmpty()) {
        err << "demo-services: cannot start:\n" << world.startError() << Qt::flush;
        return 1;
    }

    if (parser.isSet(writeConfig)) {
        QFile file(parser.value(writeConfig));
        // Written only once the world has started, so a failed start leaves an earlier file
        // untouched. Truncating keeps no tail of a longer old file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(QJsonDocument(world.operatorConfig()).toJson()) < 0) {
            err << "demo-services: cannot write " << file.fileName() << ": " << file.errorString()
                << Qt::endl;
            return 1;
        }
    }

    // From here on a signal is not lost even before exec(): its byte waits in the pipe until the
    // loop looks at it.
    stopOnSignals(application);
    for (const QString& line : world.describe())
        out << "demo-services: " << line << '\n';
    // Qt::endl flushes the lines above as well, so a script reading through a pipe sees them
    // without delay.
    out << "demo-services: ready (Ctrl-C stops)" << Qt::endl;
    const int status = QCoreApplication::exec();
    // The loop has ended, but the ports close just after this, when main() returns and the world
    // is destroyed.
    out << "demo-services: stopped" << Qt::endl;
    return status;
}
