#include "update/UpdateToolHttp.h"

#include "net/HttpClient.h"
#include "update/DownloadSink.h"
#include "update/UpdateToolPages.h"

#include <QFile>

namespace update {

HttpUpdateTool::HttpUpdateTool(const UpdateItem& updateItem, QString tempFileName,
                               net::HttpClient& http)
    : UpdateTool(updateItem, std::move(tempFileName)), m_http(http), m_url(updateItem.Url) {}

base::Result<bool> HttpUpdateTool::DoDownload() {
    m_position = 0;
    m_transferFailure.clear();
    m_diskFull = false;
    QFile file(TempFileName());
    // Truncating, even an empty file, has ext4 write the whole download out
    // when it is closed (its guard for files rewritten in place): the
    // temporary file is empty unless an earlier attempt wrote to it.
    if (!file.open(QIODevice::ReadWrite) || (file.size() > 0 && !file.resize(0)))
        return false;
    DownloadSink sink(file);
    sink.expectSize(m_updateItem.Size, m_diskReserve);
    net::HttpRequest request = net::HttpRequest::get(m_url)
                                   .withUserAgent(kUpdateUserAgent)
                                   .withRedirects(5)
                                   .streamingTo(&sink);
    request.onBegin = [this, &sink](int, qint64 length, const net::HeaderList&) {
        m_allSize = std::max<qint64>(length, 0);
        return sink.offerSize(length);
    };
    request.onProgress = [this](qint64 received, qint64) {
        m_position = received;
        progress(m_allSize, m_position);
    };
    const auto response = m_http.fetch(request);
    if (!response) {
        m_transferFailure = response.error(); // it names the address
        m_diskFull = sink.diskFull();
        return false;
    }
    file.flush();
    m_fileIsOk = file.size() > 0;
    return m_fileIsOk;
}

} // namespace update
