#pragma once

#include "update/UpdateToolHttp.h"

namespace update {

// The item's address is a 360 netdisk share page; the service named by
// `serviceUrl` answers with the download link, fetched over plain HTTP.
class NetDisk360UpdateTool : public HttpUpdateTool {
public:
    NetDisk360UpdateTool(const UpdateItem& updateItem, QString tempFileName, net::HttpClient& http,
                         QString serviceUrl);

    void Prepare() override;
    base::Result<bool> DoDownload() override;

private:
    QString m_serviceUrl;
    bool m_urlChecked = false;
};

} // namespace update
