#pragma once

#include "update/UpdateTool.h"

#include <QUrl>

namespace update {

// Fetches the item's address over plain HTTP into the temporary file,
// reporting progress against the announced length.
class HttpUpdateTool : public UpdateTool {
public:
    HttpUpdateTool(const UpdateItem& updateItem, QString tempFileName, net::HttpClient& http);

    qint64 Size() const override { return m_allSize; }
    base::Result<bool> DoDownload() override;

protected:
    // The address DoDownload fetches.
    void setDownloadUrl(const QUrl& url) { m_url = url; }

    net::HttpClient& m_http;

private:
    QUrl m_url;
    qint64 m_allSize = 0;
    qint64 m_position = 0;
};

} // namespace update
