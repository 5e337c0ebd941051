/*
 * Runs a real nginx as a child process for tests. start() finds the program, writes a
 * configuration for a freshly probed port, launches it and waits until the port accepts
 * connections; the destructor stops it. The configuration, logs and scratch folders share one
 * temporary directory, which accessLog() and the failure message read back. baseUrl() is
 * meaningful once start() has returned an empty string.
 */
#include "support/NginxServer.h"

#include "support/Wait.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

namespace {

// The system picks the port, and the probe releases it on return so that nginx can bind it.
// Another process can slip in between, which is why start() retries.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

NginxServer::NginxServer(QString root, QString extraConfig)
    : m_root(std::move(root)), m_extra(std::move(extraConfig)) {}

NginxServer::~NginxServer() {
    stop();
}

QString NginxServer::program() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (!found.isEmpty())
        return found;
    // The sbin folders are often absent from an ordinary user's PATH.
    return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

QString NginxServer::start() {
    const QString nginx = program();
    if (nginx.isEmpty())
        return QStringLiteral("nginx is not installed (scripts/setup installs it)");
    const QString dir = m_dir.path();
    // Another program may take the probed port first; try a few.
    for (int tries = 0; tries < 5; ++tries) {
        m_port = freePort();
        // Without daemon and master, nginx stays the very process QProcess started, so its state
        // shows whether the server is alive and terminate() reaches it. Root and extra
        // configuration are filled in by one arg() call, so a percent sign followed by a digit in
        // the root is not taken for a placeholder.
        const QString config =
            QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\n"
                           "pid %1/nginx.pid;\nerror_log %1/error.log;\n"
                           "events { worker_connections 64; }\n"
                           "http {\n"
                           "  default_type application/octet-stream;\n"
                           "  log_format probe escape=none '$status \"$http_range\" "
                           "\"$http_if_range\" $request_uri';\n"
                           "  access_log %1/access.log probe;\n"
                           "  client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                           "  fastcgi_temp_path %1/fastcgi; uwsgi_temp_path %1/uwsgi;\n"
                           "  scgi_temp_path %1/scgi;\n"
                           "  server {\n    listen 127.0.0.1:%2;\n    root %3;\n%4\n  }\n}\n")
                .arg(dir)
                .arg(m_port)
                .arg(m_root, m_extra);
        QFile file(dir + QStringLiteral("/nginx.conf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(config.toUtf8()) < 0)
            return QStringLiteral("cannot write the nginx configuration");
        // Closing flushes the buffered text to disk before nginx reads it.
        file.close();
        // nginx reports early errors on stderr; merging the channels lets the final message
        // include them.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(nginx, {QStringLiteral("-p"), dir, QStringLiteral("-e"),
                                dir + QStringLiteral("/error.log"), QStringLiteral("-c"),
                                dir + QStringLiteral("/nginx.conf")});
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("nginx did not start: %1").arg(m_process.errorString());
        // The wait also ends when nginx exits, for instance because the port was taken. The state
        // is checked again since a successful connection may have reached the other program
        // holding that port.
        if (waitUntil([&] { return m_process.state() != QProcess::Running || accepts(m_port); },
                      10000) &&
            m_process.state() == QProcess::Running)
            return {};
        m_process.waitForFinished(2000);
    }
    // Reached when all five tries failed; both the process output and the error log go into the
    // reason.
    QFile log(dir + QStringLiteral("/error.log"));
    log.open(QIODevice::ReadOnly);
    return QStringLiteral("nginx did not come up: %1 %2")
        .arg(QString::fromUtf8(m_process.readAll()), QString::fromUtf8(log.readAll()));
}

void NginxServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after five seconds, so a hung nginx cannot stall the test run
    // for long.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString NginxServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QStringList NginxServer::accessLog() const {
    QFile file(m_dir.path() + QStringLiteral("/access.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace testsupport
