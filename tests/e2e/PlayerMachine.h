#pragma once

#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>
#include <memory>

namespace e2e {

// The programs a player's machine runs: the Linux build's, or the Windows
// build's under Wine.
struct LauncherBuild {
    QString launcher;
    QString gameClientStub;
    bool underWine = false;

    static LauncherBuild linuxBuild();
    // The Windows build that WINDOWS_BUILD_DIR names; nothing without it.
    static std::optional<LauncherBuild> windowsBuild();
};

// A launcher process as the player started it; its run log is mirrored to
// standard error and kept here.
class LauncherRun {
public:
    LauncherRun(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment);
    ~LauncherRun();

    bool waitForLog(const QString& text, int timeoutMs = 30000);
    bool logContains(const QString& text);
    QString log();
    // Nothing when it is still running after the wait.
    std::optional<int> waitForExit(int timeoutMs);
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
    QByteArray m_log;
};

// An operator's update key made with launcher-tool: the private key written
// to `privateKeyPath`, the public key's text returned (empty on failure).
QString makeUpdateKey(const QString& privateKeyPath);

// One player's machine: a private X display (Xvfb), a home and temporary
// folder of its own, the demo peers, and xdotool as the player's hands. It
// lives in its test process's network namespace; where none could be made,
// it holds the platform port's lock, so such machines run one at a time.
class PlayerMachine {
public:
    explicit PlayerMachine(LauncherBuild build = LauncherBuild::linuxBuild());
    ~PlayerMachine();

    bool ready() const { return m_ready; }
    const QString& display() const { return m_display; }
    QString folder(const QString& name) const; // created below the machine's root

    // Starts demo-services with the options; false when it did not get ready.
    bool startDemo(const QStringList& options = {});
    void stopDemo();
    qint64 demoProcessId() const { return m_demo.processId(); }
    // A launcher packed with the demo configuration and skin, and `extra`
    // options of `launcher-tool pack`.
    QString packLauncher(const QString& folderName, const QStringList& extra = {});
    // Where the launcher of `title` keeps its run log on this machine.
    QString runLogPath(const QString& title) const;
    // The temporary folder the launcher sees.
    QString launcherTempFolder() const;
    // Where the launcher keeps its settings and its cached server list.
    QStringList launcherSettingsFolders() const;
    // The process that shows the top-level window `window`; 0 when unknown.
    qint64 windowProcess(const QString& window);
    // The game client stand-in installed as the client's main program.
    void installGameClient(const QString& launcherPath);

    std::unique_ptr<LauncherRun> start(const QString& launcherPath);

    // Visible top-level windows whose title is `title`.
    QStringList windows(const QString& title);
    QRect geometry(const QString& window);
    // The centre of the first skin control of `skinClass`, in screen coordinates.
    QPoint controlCentre(const QString& skinClass, const QString& windowTitle);
    // Types the account and password into the launcher's window and presses Start.
    void signIn(const QString& windowTitle, const QString& account, const QString& password);
    void click(QPoint at);
    void type(const QString& text);
    void key(const QString& keys);
    bool screenshot(const QString& path);

private:
    QString xdotool(const QStringList& arguments);
    QProcessEnvironment environment() const;

    LauncherBuild m_build;
    int m_lockFd = -1;
    QTemporaryDir m_root;
    QString m_display;
    QProcess m_xvfb;
    QProcess m_demo;
    QString m_demoConfig;
    quint16 m_basePort = 0;
    QJsonArray m_skinTree;
    bool m_ready = false;
};

} // namespace e2e
