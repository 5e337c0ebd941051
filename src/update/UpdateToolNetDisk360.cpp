/*
 * Resolves a share page to a download link in two requests: the page gives the share's two ids,
 * and the service, asked with both, answers with the link. Prepare returns at the first step that
 * yields nothing, so m_urlChecked becomes true only once the link is set, and DoDownload uses it
 * to choose between the inherited transfer and a printed failure.
 */
#include "update/UpdateToolNetDisk360.h"

#include "update/UpdateToolPages.h"

#include <QUrlQuery>

namespace update {

NetDisk360UpdateTool::NetDisk360UpdateTool(const UpdateItem& updateItem, QString tempFileName,
                                           net::HttpClient& http, QString serviceUrl)
    : HttpUpdateTool(updateItem, std::move(tempFileName), http),
      m_serviceUrl(std::move(serviceUrl)) {}

void NetDisk360UpdateTool::Prepare() {
    QString page;
    if (!GetHttpText(m_http, m_updateItem.Url, page))
        return;
    const NetDisk360Share share = NetDisk360ShareIds(page);
    if (share.shortUrl.isEmpty() || share.nid.isEmpty())
        return;
    QUrl address(m_serviceUrl + QStringLiteral("/share/downloadfile"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("nid"), share.nid);
    query.addQueryItem(QStringLiteral("shorturl"), share.shortUrl);
    address.setQuery(query);
    QString answer;
    // GetHttpText parses the string into a QUrl again, so the address is handed over
    // percent-encoded.
    if (!GetHttpText(m_http, address.toString(QUrl::FullyEncoded), answer))
        return;
    const QString link = NetDisk360DownloadLink(answer);
    if (link.isEmpty())
        return;
    setDownloadUrl(QUrl(link));
    m_urlChecked = true;
}

base::Result<bool> NetDisk360UpdateTool::DoDownload() {
    if (m_urlChecked)
        return HttpUpdateTool::DoDownload();
    print(m_updateItem.FileName + QStringLiteral("下载失败"));
    return false;
}

} // namespace update
