#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// nginx serving a folder on 127.0.0.1 at a free port, with its own
// configuration, logs and temporary files in a folder of its own; no root
// needed. The access log records each request's status, Range, If-Range and target.
class NginxServer {
public:
    // `extraConfig` goes inside the server block (locations, limits).
    explicit NginxServer(QString root, QString extraConfig = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Empty when the server came up, else why not.
    QString start();
    void stop();
    QString baseUrl() const;
    // One line per request: status "range" "if-range" target (a dash for none).
    QStringList accessLog() const;

    static QString program();

private:
    QString m_root;
    QString m_extra;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace testsupport
