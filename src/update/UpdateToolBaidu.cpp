/*
 * Prepare reads the share page for its link and makes that the download address; until this has
 * succeeded, DoDownload prints a failure line and returns false instead of fetching the share page
 * itself.
 */
#include "update/UpdateToolBaidu.h"

#include "update/UpdateToolPages.h"

namespace update {

void BaiduShareUpdateTool::Prepare() {
    QString page;
    if (!GetHttpText(m_http, m_updateItem.Url, page))
        return;
    const QString link = BaiduShareLink(page);
    if (link.isEmpty())
        return;
    setDownloadUrl(QUrl(link));
    m_urlChecked = true;
}

base::Result<bool> BaiduShareUpdateTool::DoDownload() {
    if (m_urlChecked)
        return HttpUpdateTool::DoDownload();
    print(m_updateItem.FileName + QStringLiteral("下载失败"));
    return false;
}

} // namespace update
