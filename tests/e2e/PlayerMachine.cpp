/*
 * Runs the programs of one simulated player's machine as child processes and drives the launcher's
 * window from outside. The constructor brings up Xvfb and the private folders, and environment()
 * points launchers and X tools at them. startDemo() comes first of the later steps, because it
 * records the configuration path that packLauncher() reads; start() then runs the packed file as a
 * LauncherRun, whose stderr is gathered for the log waits. Clicks are aimed by adding a control's
 * place in the rendered skin tree to the window's place reported by xdotool.
 */
#include "PlayerMachine.h"

#include "MachineNetwork.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace e2e {

using testsupport::waitUntil;

// demo-services' own first port, which the demo skin's page address names.
constexpr quint16 kDemoBasePort = 18100;

LauncherBuild LauncherBuild::linuxBuild() {
    return {QStringLiteral(LAUNCHER), QStringLiteral(GAME_CLIENT_STUB), false};
}

std::optional<LauncherBuild> LauncherBuild::windowsBuild() {
    const QString folder = qEnvironmentVariable("WINDOWS_BUILD_DIR");
    // An unset variable and an empty one both read as an empty string, so either gives no Windows
    // build.
    if (folder.isEmpty())
        return std::nullopt;
    return LauncherBuild{folder + QStringLiteral("/bin/launcher.exe"),
                         folder + QStringLiteral("/bin/game-client-stub.exe"), true};
}

LauncherRun::LauncherRun(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment) {
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // Connected before start(), so the handler is in place for the first output. The lambda
    // captures `this`, which holds because m_process is a member and takes the connection with it
    // when the run is destroyed.
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_log += m_process.readAllStandardError(); });
    m_process.start();
}

LauncherRun::~LauncherRun() {
    // A test that returns early, for example on a failed assertion, still leaves no launcher
    // behind: destroying the run kills it and waits up to five seconds for its end.
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString LauncherRun::log() {
    // Fetches bytes whose signal has not been delivered yet. Reading consumes them, so nothing is
    // added twice. The bytes are kept raw and decoded as a whole, because a multi-byte character
    // may be split between two reads.
    m_log += m_process.readAllStandardError();
    return QString::fromUtf8(m_log);
}

bool LauncherRun::logContains(const QString& text) {
    // Searches everything logged since the start, so waitForLog() succeeds at once for text that
    // was printed before the call.
    return log().contains(text);
}

bool LauncherRun::waitForLog(const QString& text, int timeoutMs) {
    return waitUntil([&] { return logContains(text); }, timeoutMs);
}

// Three outcomes: nothing while the process still runs at the timeout, -1 when it crashed or was
// killed by a signal, otherwise its own exit code. A launcher that ends normally with 0 gives 0.
std::optional<int> LauncherRun::waitForExit(int timeoutMs) {
    if (!waitUntil([&] { return !running(); }, timeoutMs))
        return std::nullopt;
    // Called for its side effect: the last output, written just before the exit, joins m_log.
    log();
    if (m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

// Xvfb names its display once it listens; a client may still be refused for
// a moment on a loaded machine, so the first program started would fail.
static bool acceptsClients(const QByteArray& display) {
    return waitUntil(
        [&] {
            // xcb_connect() returns an object even when it fails, so the error is asked for
            // separately and the object is released in both cases. A failed connection stays
            // failed, hence a new one for each try.
            xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
            const bool connected = !xcb_connection_has_error(connection);
            xcb_disconnect(connection);
            return connected;
        },
        10000);
}

// On the host's network every machine's demo peers bind the platform's port:
// one machine at a time.
static int lockThePlatformPort() {
    std::fprintf(stderr,
                 "e2e: no network namespace (%s): machines share the host's network and run "
                 "one at a time\n",
                 qPrintable(MachineNetwork::current().reason));
    // Not inherited: a program the machine starts (Wine's server, which can
    // outlive it) must not keep the next machine waiting.
    const int fd = ::open("/tmp/launcher-platform-port.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Blocks without a time limit until the other holder closes its descriptor. The lock lives as
    // long as this descriptor, which the destructor closes; a failed open returns -1, which the
    // destructor skips.
    if (fd >= 0)
        ::flock(fd, LOCK_EX);
    return fd;
}

// Failure is not thrown: if Xvfb does not come up, m_display stays empty and ready() tells the
// caller. The lock is taken first, before any program of this machine starts.
PlayerMachine::PlayerMachine(LauncherBuild build) : m_build(std::move(build)) {
    if (!MachineNetwork::current().ownNamespace)
        m_lockFd = lockThePlatformPort();

    // Xvfb picks a free display itself and names it on standard output. It
    // must not reset when its last client leaves: the reset refuses the next
    // client, and the readiness check below is such a last client.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QByteArray number;
    if (m_xvfb.waitForStarted(5000) &&
        waitUntil(
            [&] {
                // The number may arrive in pieces, so output accumulates until the newline shows
                // it is complete: \"9\" alone could be the start of \"99\\n\", which becomes
                // display \":99\". The wait also ends early if Xvfb exits, and the state is then
                // checked again.
                number += m_xvfb.readAllStandardOutput();
                return number.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
            },
            10000) &&
        m_xvfb.state() == QProcess::Running && acceptsClients(":" + number.trimmed()))
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    for (const char* name : {"home", "tmp", "state"})
        QDir().mkpath(folder(QString::fromLatin1(name)));
    // The user's runtime folder, closed to others as a login session's is.
    QDir().mkpath(folder(QStringLiteral("run")));
    // Done as a separate step because mkpath() applies the default permissions, which may let
    // others in.
    QFile::setPermissions(folder(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_ready = !m_display.isEmpty();
}

PlayerMachine::~PlayerMachine() {
    // The demo peers go before the lock is released at the end, so the next machine waiting for it
    // does not meet their ports still bound.
    stopDemo();
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000))
            m_xvfb.kill();
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString PlayerMachine::folder(const QString& name) const {
    // Only joins the name to the temporary root; creating the folder is left to the caller.
    return m_root.filePath(name);
}

QProcessEnvironment PlayerMachine::environment() const {
    // Starts from the test's own environment, so settings such as PATH and WINEPREFIX reach the
    // launcher, then overrides what would lead it to the real user's display and folders.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), folder(QStringLiteral("home")));
    env.insert(QStringLiteral("TMPDIR"), folder(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), folder(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder(QStringLiteral("home/.config")));
    // Under Wine a GUI program's standard error stalls once it is not read
    // at once, holding up the launcher's logging: the tests read the file.
    if (!m_build.underWine)
        env.insert(QStringLiteral("LAUNCHER_LOG_STDERR"), QStringLiteral("1"));
    // An inherited platform choice, such as offscreen, would keep the launcher's windows off the
    // Xvfb display, and a Wayland session could draw Qt there instead. xdotool would find no
    // window in either case.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

bool PlayerMachine::servesTheSkinsPage() {
    // The page address in the skin has a fixed port, and startDemo() uses that port just in this
    // case; with a random base port the address leads elsewhere.
    return MachineNetwork::current().ownNamespace;
}

bool PlayerMachine::startDemo(const QStringList& options) {
    m_demoConfig = folder(QStringLiteral("demo-config.json"));
    // A restart keeps the ports, so a cached server list still finds its gates.
    // On the host's network, ports nobody else is likely to hold.
    const bool restart = m_basePort != 0;
    // A first start has up to five tries, while a restart has one, since its port may not change.
    // On the host's network each try of a first start draws a new port from 20000 to 39999, which
    // fits in quint16.
    for (int attempt = 0; attempt < (restart ? 1 : 5); ++attempt) {
        if (!restart)
            m_basePort =
                servesTheSkinsPage()
                    ? kDemoBasePort
                    : static_cast<quint16>(20000 + QRandomGenerator::global()->bounded(20000));
        // With both streams merged, the ready line is found whichever one it is written to.
        m_demo.setProcessChannelMode(QProcess::MergedChannels);
        m_demo.start(QStringLiteral(DEMO_SERVICES),
                     QStringList{QStringLiteral("--base-port"), QString::number(m_basePort),
                                 QStringLiteral("--write-config"), m_demoConfig,
                                 QStringLiteral("--client-program"), m_build.gameClientStub} +
                         options);
        QByteArray output;
        const bool ready = waitUntil(
            [&] {
                // A process that has ended also stops the wait, so a port already in use costs a
                // moment and not the full 15 seconds.
                output += m_demo.readAll();
                return output.contains("demo-services: ready") ||
                       m_demo.state() == QProcess::NotRunning;
            },
            15000);
        // The wait succeeds for a dead process too, so the ready line itself decides.
        if (ready && output.contains("demo-services: ready"))
            return true;
        // QProcess refuses to start while its last process is still running, so a demo that hangs
        // must be ended before the next try.
        stopDemo();
    }
    return false;
}

void PlayerMachine::stopDemo() {
    // Makes the call harmless when nothing runs, as in the destructor after a test has stopped the
    // demo itself. m_basePort is left alone, which is what lets a later startDemo() count as a
    // restart.
    if (m_demo.state() == QProcess::NotRunning)
        return;
    m_demo.terminate();
    if (!m_demo.waitForFinished(5000))
        m_demo.kill(), m_demo.waitForFinished(2000);
}

// Needs an earlier startDemo(), which sets m_demoConfig and has demo-services write that file. The
// demo itself may be stopped by then. An empty path reports that packing failed.
QString PlayerMachine::packLauncher(const QString& folderName, const QStringList& extra) {
    const QString dir = folder(folderName);
    QDir().mkpath(dir);
    const QString output =
        dir + (m_build.underWine ? QStringLiteral("/launcher.exe") : QStringLiteral("/launcher"));
    QProcess pack;
    pack.start(QStringLiteral(LAUNCHER_TOOL),
               QStringList{QStringLiteral("pack"), QStringLiteral("--launcher"), m_build.launcher,
                           QStringLiteral("--config"), m_demoConfig, QStringLiteral("--skin"),
                           QStringLiteral(DEMO_SKIN), QStringLiteral("--output"), output} +
                   extra);
    // waitForFinished() is false when the tool could not start or ran too long; the exit code
    // covers a tool that ran and reported an error.
    if (!pack.waitForFinished(30000) || pack.exitCode() != 0)
        return {};
    // Adds the owner's execute bit to the permissions the file already has, so start() can run it
    // directly.
    QFile::setPermissions(output, QFile::permissions(output) | QFile::ExeOwner);
    return output;
}

QString makeUpdateKey(const QString& privateKeyPath) {
    QProcess tool;
    tool.start(QStringLiteral(LAUNCHER_TOOL), {QStringLiteral("key"), QStringLiteral("new"),
                                               QStringLiteral("--out"), privateKeyPath});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    // Trimmed because the text is handed on as a command-line value, where the trailing newline
    // would become part of the key.
    return QString::fromLatin1(tool.readAllStandardOutput().trimmed());
}

void PlayerMachine::signIn(const QString& windowTitle, const QString& account,
                           const QString& password) {
    // Clicking a field gives it the focus, and type() sends keys to whatever has the focus, so
    // each click must come before its text. The centre is worked out anew for each click and
    // follows a window that has moved.
    click(controlCentre(QStringLiteral("TuIDEdit"), windowTitle));
    type(account);
    click(controlCentre(QStringLiteral("TuPWEdit"), windowTitle));
    type(password);
    click(controlCentre(QStringLiteral("TuStartBtton"), windowTitle));
}

void PlayerMachine::installGameClient(const QString& launcherPath) {
    // Channel 7 of the demo configuration: the game folder beside the launcher.
    const QString gameFolder =
        QFileInfo(launcherPath).absolutePath() + QStringLiteral("/GameClient7");
    QDir().mkpath(gameFolder);
    // QFile::copy() does not overwrite: a Game.exe already in the folder stays as it is.
    QFile::copy(m_build.gameClientStub, gameFolder + QStringLiteral("/Game.exe"));
}

// This user's folder in Wine's prefix, which every launcher under Wine shares.
static QString wineUserFolder() {
    // Read from the test process's own environment, which environment() passes on to Wine, so both
    // sides use the same prefix. Without USER the folder is users/root.
    return qEnvironmentVariable("WINEPREFIX") +
           QStringLiteral("/drive_c/users/%1")
               .arg(qEnvironmentVariable("USER", QStringLiteral("root")));
}

QString PlayerMachine::runLogPath(const QString& title) const {
    // The Linux path follows the XDG_STATE_HOME set in environment(): a title of Demo gives
    // state/game-launcher/Demo.log below the root. The two must change together.
    const QString stateFolder = m_build.underWine
                                    ? wineUserFolder() + QStringLiteral("/AppData/Local")
                                    : folder(QStringLiteral("state"));
    return stateFolder + QStringLiteral("/game-launcher/") + title + QStringLiteral(".log");
}

QString PlayerMachine::launcherTempFolder() const {
    // On Linux this is the folder that environment() sets as TMPDIR.
    return m_build.underWine ? wineUserFolder() + QStringLiteral("/Temp")
                             : folder(QStringLiteral("tmp"));
}

QStringList PlayerMachine::launcherSettingsFolders() const {
    // In both lists the settings folder comes first and the cache second.
    if (m_build.underWine)
        return {wineUserFolder() + QStringLiteral("/AppData/Local/game-launcher"),
                wineUserFolder() + QStringLiteral("/AppData/Local/cache/game-launcher")};
    return {folder(QStringLiteral("home/.config/game-launcher")),
            folder(QStringLiteral("home/.cache/game-launcher"))};
}

std::unique_ptr<LauncherRun> PlayerMachine::start(const QString& launcherPath) {
    // A Windows program is handed to wine as its argument. The caller owns the run, and letting go
    // of the pointer kills the process.
    if (m_build.underWine)
        return std::make_unique<LauncherRun>(QStringLiteral("wine"), QStringList{launcherPath},
                                             environment());
    return std::make_unique<LauncherRun>(launcherPath, QStringList{}, environment());
}

QString PlayerMachine::xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    // The outcome is not reported: a tool that fails or prints nothing gives an empty string,
    // which windows() reads as no window and windowProcess() as 0.
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QStringList PlayerMachine::windows(const QString& title) {
    // The title is escaped, so brackets or dots in it match literally. The pattern is anchored at
    // its start alone: searching for Demo also finds a window called Demo 2.
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"),
                                   QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    // Splitting an empty string gives a list with one empty entry, which callers would take for a
    // window.
    return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
}

qint64 PlayerMachine::windowProcess(const QString& window) {
    return xdotool({QStringLiteral("getwindowpid"), window}).toLongLong();
}

QRect PlayerMachine::geometry(const QString& window) {
    QRect rect;
    const QString shell =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    // The output is KEY=value lines; other keys are passed over. Moving an edge keeps the size and
    // setting a size keeps the corner, so the order of lines does not matter: X=100 and WIDTH=800
    // span 100 to 899 either way.
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        const QStringList pair = line.split(QLatin1Char('='));
        if (pair.size() != 2)
            continue;
        const int value = pair[1].toInt();
        if (pair[0] == QLatin1String("X"))
            rect.moveLeft(value);
        else if (pair[0] == QLatin1String("Y"))
            rect.moveTop(value);
        else if (pair[0] == QLatin1String("WIDTH"))
            rect.setWidth(value);
        else if (pair[0] == QLatin1String("HEIGHT"))
            rect.setHeight(value);
    }
    return rect;
}

QRect PlayerMachine::controlRect(const QString& skinClass, const QString& windowTitle) {
    // The skin is rendered once per machine and its tree kept. A failed render leaves the array
    // empty, so the next call tries again.
    if (m_skinTree.isEmpty()) {
        QProcess render;
        render.start(QStringLiteral(LAUNCHER_TOOL),
                     {QStringLiteral("skin"), QStringLiteral("render"), QStringLiteral("--skin"),
                      QStringLiteral(DEMO_SKIN), QStringLiteral("--output"),
                      folder(QStringLiteral("skin.png")), QStringLiteral("--tree")});
        render.waitForFinished(30000);
        m_skinTree = QJsonDocument::fromJson(render.readAllStandardOutput()).array();
    }
    const QStringList found = windows(windowTitle);
    if (found.isEmpty())
        return {};
    // With several matching windows, the last one xdotool lists is used.
    const QRect window = geometry(found.last());
    for (const QJsonValue& value : std::as_const(m_skinTree)) {
        const QJsonObject control = value.toObject();
        if (control[u"class"].toString() != skinClass)
            continue;
        // Tree positions count from the window's corner: a control at left 20, top 30 in a window
        // at (100, 50) lies at (120, 80) on the screen. The first control of the class wins.
        return QRect(window.topLeft() + QPoint(control[u"left"].toInt(), control[u"top"].toInt()),
                     QSize(control[u"width"].toInt(), control[u"height"].toInt()));
    }
    return {};
}

QPoint PlayerMachine::controlCentre(const QString& skinClass, const QString& windowTitle) {
    const QRect control = controlRect(skinClass, windowTitle);
    // Without a window or control the result is the point (0, 0), which is also a real place on
    // the screen, so a click there goes to the corner and reports nothing.
    if (control.isNull())
        return {};
    return control.topLeft() + QPoint(control.width() / 2, control.height() / 2);
}

void PlayerMachine::click(QPoint at) {
    // Move and click go in one xdotool run, so they follow each other directly; button 1 is the
    // left one.
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

void PlayerMachine::type(const QString& text) {
    // The pause of 30 ms between keys gives the window time to take them in one by one.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void PlayerMachine::key(const QString& keys) {
    xdotool({QStringLiteral("key"), keys});
}

bool PlayerMachine::screenshot(const QString& path) {
    QProcess import;
    import.setProcessEnvironment(environment());
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), path});
    return import.waitForFinished(20000) && import.exitCode() == 0;
}

QImage PlayerMachine::grab(const QRect& area) {
    const QString path = folder(QStringLiteral("grab.png"));
    // The empty check matters: QImage::copy() with a null rectangle returns the whole image, so a
    // missing control would otherwise yield the entire screen.
    if (area.isEmpty() || !screenshot(path))
        return {};
    return QImage(path).copy(area);
}

// How many pixels of `image` are exactly `colour`.
static int pixelsOf(const QImage& image, QRgb colour) {
    int count = 0;
    // The mask drops the alpha byte, so just red, green and blue are compared; each match adds 1.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & RGB_MASK) == (colour & RGB_MASK);
    return count;
}

// The news page's own background around its banner (a river at its foot),
// not the link to the page that a launcher without the page view shows.
constexpr QRgb kNewsBackground = qRgb(0x1c, 0x15, 0x10);
constexpr QRgb kBannerRiver = qRgb(0x20, 0x60, 0x58);

QString PagePanel::description() const {
    // Reports the same two counts that waitForTheDemoPage() compares with its limits.
    return QStringLiteral(
               "%1x%2 panel: %3 pixels of the page's background, %4 of its banner's river")
        .arg(picture.width())
        .arg(picture.height())
        .arg(pixelsOf(picture, kNewsBackground))
        .arg(pixelsOf(picture, kBannerRiver));
}

PagePanel PlayerMachine::waitForTheDemoPage(const QString& windowTitle, int timeoutMs) {
    PagePanel panel;
    panel.demoPage = waitUntil(
        [&] {
            // A new screenshot is taken on each poll, and the last one stays in the panel even
            // after a timeout, so description() can tell what was there.
            panel.picture = grab(controlRect(QStringLiteral("TuWebBrowser"), windowTitle));
            const int area = panel.picture.width() * panel.picture.height();
            // A 600x300 panel has 180000 pixels and so needs more than 60000 of background, plus
            // more than 1000 of river. Asking for both rules out a page whose banner has not been
            // drawn yet.
            return area > 0 && pixelsOf(panel.picture, kNewsBackground) > area / 3 &&
                   pixelsOf(panel.picture, kBannerRiver) > 1000;
        },
        timeoutMs);
    return panel;
}

} // namespace e2e
