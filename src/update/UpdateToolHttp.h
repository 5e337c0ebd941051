#pragma once

#include "update/UpdateTool.h"

#include <QUrl>

namespace update {

// Fetches the item's address over plain HTTP into the temporary file,
// reporting progress against the announced length.
class THttpUpdateTool : public TUpdateTool {
public:
    THttpUpdateTool(TUpdateItem& AUpdateItem, QString tempFileName, net::HttpClient& http);

    qint64 Size() const override { return FAllSize; }
    base::Result<bool> DoDownload() override;

protected:
    // The address DoDownload fetches.
    void setDownloadUrl(const QUrl& url) { m_url = url; }

    net::HttpClient& FHttp;

private:
    QUrl m_url;
    qint64 FAllSize = 0;
    qint64 FPosition = 0;
};

} // namespace update
