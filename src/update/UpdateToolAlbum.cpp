/*
 * Rebuilds one update file from slices carried by album pictures. Prepare turns the album page
 * into a signature, the signature into a picture list and the list into m_items; when a step
 * yields nothing it returns early and adds no pictures. DoDownload takes its work from m_items
 * alone, so Prepare has to run first. It fetches every picture into a temporary file of its own,
 * and only after the last has arrived decodes them in m_items order and appends the payloads to
 * TempFileName().
 */
#include "update/UpdateToolAlbum.h"

#include "net/HttpClient.h"
#include "update/DownloadSink.h"
#include "update/FilePICConverter.h"
#include "update/UpdateToolPages.h"

namespace update {

AlbumPicture::~AlbumPicture() {
    // The stream is destroyed, and so closed, before the removal: Windows refuses to delete a file
    // that is still open this way.
    FileStream.reset();
    if (!m_fileName.isEmpty())
        QFile::remove(m_fileName);
}

AlbumUpdateTool::AlbumUpdateTool(const UpdateItem& updateItem, QString tempFileName,
                                 net::HttpClient& http, QString albumDetailUrl)
    : UpdateTool(updateItem, std::move(tempFileName)), m_http(http),
      m_albumDetailUrl(std::move(albumDetailUrl)) {}

void AlbumUpdateTool::Prepare() {
    QString page;
    if (!GetHttpText(m_http, m_updateItem.Url, page))
        return;
    const QString signature = AlbumSignature(page);
    if (signature.isEmpty())
        return;
    QString list;
    if (!GetHttpText(m_http, m_albumDetailUrl + signature, list))
        return;
    for (const QString& url : AlbumPartUrls(list))
        m_items.push_back(std::make_unique<AlbumPicture>(url));
}

base::Result<bool> AlbumUpdateTool::DoDownload() {
    using R = base::Result<bool>;
    m_position = 0;
    // The picture count is known once the list is read.
    progress(Size(), m_position);
    for (const auto& part : m_items) {
        const auto temp = createTemporaryFile();
        if (!temp)
            return R::failure(temp.error());
        // Recorded before the open, so that the destructor removes the file on any early return
        // below.
        part->m_fileName = *temp;
        part->FileStream = std::make_unique<QFile>(*temp);
        if (!part->FileStream->open(QIODevice::ReadWrite | QIODevice::Truncate))
            return R::failure(QStringLiteral("cannot write %1").arg(*temp));
        // The pictures' sizes are nobody's to sign: the disk's reserve bounds them.
        DownloadSink sink(*part->FileStream);
        sink.expectSize(-1, m_diskReserve);
        const auto response = m_http.fetch(net::HttpRequest::get(QUrl(part->Url))
                                               .withUserAgent(kUpdateUserAgent)
                                               .withRedirects(5)
                                               .streamingTo(&sink));
        if (!response)
            return R::failure(QStringLiteral("picture %1: %2").arg(part->Url, response.error()));
        // Progress counts pictures, not bytes: four pictures report 0, 1, 2, 3 and 4 of 4.
        ++m_position;
        progress(Size(), m_position);
    }

    QFile target(TempFileName());
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return R::failure(QStringLiteral("cannot write %1").arg(TempFileName()));
    for (const auto& part : m_items) {
        part->FileStream->flush();
        // The download leaves the position behind the written bytes; readAll needs the rewind to
        // see the picture from its start.
        part->FileStream->seek(0);
        const auto payload = DecodePictureData(part->FileStream->readAll());
        if (!payload)
            return R::failure(QStringLiteral("picture %1: %2").arg(part->Url, payload.error()));
        if (target.write(*payload) != payload->size())
            return R::failure(QStringLiteral("cannot write %1").arg(TempFileName()));
    }
    target.flush();
    // Without pictures the target stays at 0 bytes, so the run returns true with m_fileIsOk false.
    m_fileIsOk = target.size() > 0;
    return true;
}

} // namespace update
