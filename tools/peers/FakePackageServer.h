#pragma once

#include "peers/FakeHttpServer.h"

#include <QHash>
#include <QMutex>

namespace peers {

// A package server on 127.0.0.1: files by path, served whole or from a byte
// offset (Range with 206 and Content-Range, 416 past the end, If-Range
// against the file's ETag), as a real web server does.
class FakePackageServer {
public:
    explicit FakePackageServer(quint16 port = 0);

    bool listening() const { return m_http.listening(); }
    QString url(const QString& path) const { return m_http.baseUrl() + path; }
    void serveFile(const QString& path, const QByteArray& bytes);
    int requestCount(const QString& path) const { return m_http.requestCount(path); }

private:
    FakeHttpServer::Reply answer(const ReceivedRequest& request);

    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_files;
    FakeHttpServer m_http;
};

// A zip archive of the given members (name, bytes, executable flag).
struct ZipMember {
    QString name;
    QByteArray bytes;
    bool executable = false;
};
QByteArray makeZip(const QList<ZipMember>& members);

} // namespace peers
