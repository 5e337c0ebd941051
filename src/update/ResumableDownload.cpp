/*
 * Downloads a file to disk and continues a partial one when the server confirms that it is still
 * the same version. Run makes up to two attempts: each looks at the bytes and the validator on
 * disk, sends a ranged or a plain request, and lets the response headers decide whether to append,
 * rewrite, accept the file as complete or start over. The validator lives in a companion file
 * beside the target, and the two are discarded together. A failed attempt leaves the partial file
 * for a later resume, while a start-over deletes it.
 */
#include "update/ResumableDownload.h"

#include "net/HttpClient.h"
#include "os/AtomicFile.h"
#include "runlog/RunLog.h"
#include "update/Diagnostics.h"
#include "update/DownloadSink.h"
#include "update/StoppableCall.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace update {

namespace {

QByteArray headerValue(const net::HeaderList& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.trimmed();
    return {};
}

// A weak ETag cannot serve If-Range; Last-Modified then stands in.
QByteArray validatorOf(const net::HeaderList& headers) {
    const QByteArray etag = headerValue(headers, "ETag");
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return headerValue(headers, "Last-Modified");
}

struct ContentRange {
    qint64 first = -1; // -1 for "*"
    qint64 total = -1; // -1 for "*"
};

std::optional<ContentRange> parseContentRange(const QByteArray& value) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^bytes\s+(?:(\d+)-(\d+)|\*)/(\d+|\*)$)"));
    const auto match = pattern.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    if (match.hasCaptured(1))
        range.first = match.captured(1).toLongLong();
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    return range;
}

// A missing file counts as 0 bytes, so it is handled like an empty one.
qint64 sizeOnDisk(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

QByteArray readValidator(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// When the server sends no validator, the old one has to go, or it would vouch for bytes of
// another version. The next attempt then finds none and starts from byte 0.
base::Status writeValidator(const QString& path, const QByteArray& validator) {
    if (!validator.isEmpty())
        return os::AtomicFile::write(path, validator);
    if (QFile::exists(path) && !QFile::remove(path))
        return base::Status::failure(QStringLiteral("cannot remove %1").arg(path));
    return base::success();
}

} // namespace

ResumableDownload::ResumableDownload(QUrl url, QString target)
    : m_url(std::move(url)), m_target(std::move(target)) {}

QString ResumableDownload::validatorPath(const QString& target) {
    return target + QStringLiteral(".validator");
}

void ResumableDownload::discard(const QString& target) {
    // A file that stays would be resumed or taken as complete on the next try.
    for (const QString& path : {target, validatorPath(target)})
        if (!QFile::remove(path) && QFile::exists(path))
            qCWarning(lcUpdate) << "cannot remove" << path;
}

base::Status ResumableDownload::Run(net::HttpClient& client) {
    QString error;
    // A start-over happens at most once: the second request asks for no range.
    for (int round = 0; round < 2; ++round) {
        switch (attempt(client, error)) {
        case Outcome::Complete:
            return base::success();
        case Outcome::Failed:
            return base::Status::failure(error);
        case Outcome::StartOver:
            runlog::WriteLog(QStringLiteral("重新下载 %1: %2").arg(m_target, error));
            discard(m_target);
            break;
        }
    }
    // Reached only when the second attempt asks for a start-over too.
    return base::Status::failure(error);
}

ResumableDownload::Outcome ResumableDownload::attempt(net::HttpClient& client, QString& error) {
    qint64 have = sizeOnDisk(m_target);
    const QByteArray validator = have > 0 ? readValidator(validatorPath(m_target)) : QByteArray();
    // Without a validator a partial file cannot be told from another
    // version's; one longer than the signed size is none of it.
    if (have > 0 && (validator.isEmpty() || (expectedSize >= 0 && have > expectedSize))) {
        discard(m_target);
        have = 0;
    }

    DownloadSink sink(m_target);
    sink.expectSize(expectedSize, diskReserve);
    qint64 total = -1;
    qint64 base = 0;
    bool startOver = false;
    bool alreadyComplete = false;

    // Status 416 is accepted so that onBegin can tell a file that is already complete from a range
    // that no longer fits.
    net::HttpRequest request = net::HttpRequest::get(m_url)
                                   .withRedirects(maxRedirects)
                                   .withTimeouts(connectTimeoutMs, idleTimeoutMs)
                                   .accepting(416)
                                   .streamingBulkTo(&sink);
    // With 500 bytes on disk this asks for "bytes=500-". If-Range makes the server send the whole
    // file instead when the validator no longer matches, so two versions are not joined.
    if (have > 0)
        request.withHeader("Range", "bytes=" + QByteArray::number(have) + '-')
            .withHeader("If-Range", validator);

    // Runs once the headers are known and before the body is stored; a non-empty text refuses the
    // transfer and becomes its error.
    request.onBegin = [&](int status, qint64 length, const net::HeaderList& headers) -> QString {
        const auto range = parseContentRange(headerValue(headers, "Content-Range"));
        if (status == 206) {
            if (!range || range->first != have) {
                startOver = true;
                return QStringLiteral(
                           "the answer's Content-Range \"%1\" does not continue at byte %2")
                    .arg(QString::fromLatin1(headerValue(headers, "Content-Range")))
                    .arg(have);
            }
            base = have;
            // The length of a 206 answer covers only the remainder: with 500 bytes present and a
            // length of 500, the total is 1000. The signed size serves when the server gives
            // neither figure.
            total = range->total >= 0 ? range->total : (length >= 0 ? have + length : expectedSize);
            if (const QString refused = sink.offerSize(total); !refused.isEmpty())
                return refused;
            return sink.appendToFile() ? QString() : sink.fileError();
        }
        if (status == 416) {
            sink.discard();
            if (range && range->total == have && have > 0)
                alreadyComplete = true;
            else
                startOver = true;
            return {};
        }
        // Any other success is the whole file from byte 0.
        base = 0;
        total = length >= 0 ? length : expectedSize;
        if (const QString refused = sink.offerSize(total); !refused.isEmpty())
            return refused;
        // Stored before the body arrives, so that a transfer cut short can be resumed.
        if (const auto kept = writeValidator(validatorPath(m_target), validatorOf(headers)); !kept)
            return kept.error();
        return sink.restartFile() ? QString() : sink.fileError();
    };
    // `received` counts this response only. With 500 bytes resumed and 100 received, 600 is
    // reported.
    request.onProgress = [&](qint64 received, qint64) {
        if (onProgress)
            onProgress(base + received, total);
    };

    const auto result = RunStoppable(client, request, stopRequested);
    // Must come before the size is read from disk below, or buffered bytes would be missing from
    // it.
    sink.flushFile();
    m_diskFull = sink.diskFull();

    if (alreadyComplete) {
        if (onProgress)
            onProgress(have, have);
        return Outcome::Complete;
    }
    // Tested before the result, because a refused Content-Range also makes the request fail and
    // would otherwise end as Failed, without the second attempt.
    if (startOver) {
        error = result.ok() ? QStringLiteral("the server has no such range") : result.error();
        return Outcome::StartOver;
    }
    if (!result.ok()) {
        error = result.error();
        return Outcome::Failed;
    }
    // Catches a body that ended early although the request succeeded. With an unknown total of -1
    // there is nothing to compare, and the file is taken as complete.
    const qint64 size = sizeOnDisk(m_target);
    if (total >= 0 && size != total) {
        error = QStringLiteral("%1 ended at %2 of %3 bytes").arg(m_target).arg(size).arg(total);
        return Outcome::Failed;
    }
    return Outcome::Complete;
}

} // namespace update
