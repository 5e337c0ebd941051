/*
 * Serves files from memory through a FakeHttpServer, and separately builds zip archives in memory.
 * Every request is looked up by its path and ends as 200, 206, 404 or 416. The ETag is computed
 * from the content on each request, so replacing a file changes its tag and a resume that names
 * the old tag gets the whole new file.
 */
#include "peers/FakePackageServer.h"

#include <QCryptographicHash>
#include <archive.h>
#include <archive_entry.h>
#include <ctime>
#include <memory>

namespace peers {

namespace {

// The quotes are part of the tag, so If-Range matches only when the client returns them too.
QByteArray etagOf(const QByteArray& bytes) {
    return '"' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16) + '"';
}

// The first byte asked for by "bytes=N-"; nothing for other forms.
std::optional<qint64> rangeStart(const QByteArray& range) {
    // "bytes=100-199" and "bytes=-50" fail here, and the caller then sends the whole file.
    if (!range.startsWith("bytes=") || !range.endsWith('-'))
        return std::nullopt;
    bool ok = false;
    // For "bytes=100-", 10 characters long, this takes 3 from index 6: "100". A bare "bytes=-"
    // leaves no digits and fails the conversion.
    const qint64 start = range.mid(6, range.size() - 7).toLongLong(&ok);
    return ok && start >= 0 ? std::optional<qint64>(start) : std::nullopt;
}

} // namespace

// m_http is declared last, so the mutex and the file table exist before it can call answer() and
// are destroyed after it.
FakePackageServer::FakePackageServer(quint16 port)
    : m_http([this](const ReceivedRequest& request) { return answer(request); }, port) {}

void FakePackageServer::serveFile(const QString& path, const QByteArray& bytes) {
    QMutexLocker lock(&m_mutex);
    m_files.insert(path, bytes);
}

FakeHttpServer::Reply FakePackageServer::answer(const ReceivedRequest& request) {
    QByteArray file;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_files.constFind(request.url().path());
        if (found == m_files.constEnd())
            return {404, "not found", "text/plain"};
        // The copy shares its data, so it is cheap to take under the lock, and a later serveFile()
        // can't change the answer being built.
        file = *found;
    }
    const QByteArray etag = etagOf(file);
    const QByteArray type = "application/octet-stream";
    const auto start = rangeStart(request.value("range"));
    const QByteArray ifRange = request.value("if-range");
    if (!start || (!ifRange.isEmpty() && ifRange != etag))
        return {200, file, type, {{"ETag", etag}, {"Accept-Ranges", "bytes"}}};
    // Offsets count from 0, so in a 10-byte file offset 10 is already past the end. An empty file
    // refuses even "bytes=0-".
    if (*start >= file.size())
        return {416, {}, type, {{"Content-Range", "bytes */" + QByteArray::number(file.size())}}};
    // For 10 bytes and "bytes=4-" the body is 6 bytes and the header says "bytes 4-9/10".
    return {206,
            file.mid(*start),
            type,
            {{"ETag", etag},
             {"Content-Range", "bytes " + QByteArray::number(*start) + '-' +
                                   QByteArray::number(file.size() - 1) + '/' +
                                   QByteArray::number(file.size())}}};
}

QByteArray makeZip(const QList<ZipMember>& members) {
    QByteArray out;
    const std::unique_ptr<archive, decltype(&archive_write_free)> zip(archive_write_new(),
                                                                      archive_write_free);
    archive_write_set_format_zip(zip.get());
    archive_write_open(
        zip.get(), &out, nullptr,
        [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
            // `data` is the address of `out`, passed to archive_write_open() above.
            static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer),
                                                   static_cast<qsizetype>(length));
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const ZipMember& member : members) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(
            archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), member.name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), member.executable ? 0755 : 0644);
        // The size has to be known before the header is written.
        archive_entry_set_size(entry.get(), member.bytes.size());
        archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
        archive_write_header(zip.get(), entry.get());
        archive_write_data(zip.get(), member.bytes.constData(),
                           static_cast<size_t>(member.bytes.size()));
    }
    // Closing writes the zip's central directory through the callback, so it has to happen before
    // `out` is returned.
    archive_write_close(zip.get());
    return out;
}

} // namespace peers
