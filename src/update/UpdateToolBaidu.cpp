#include "update/UpdateToolBaidu.h"

#include "update/UpdateToolPages.h"

namespace update {

void TBAIDUStoreUpdateTool::Prepare() {
    QString page;
    if (!GetHttpText(FHttp, FUpdateItem.Url, page))
        return;
    const QString link = BaiduShareLink(page);
    if (link.isEmpty())
        return;
    FUpdateItem.Url = link;
    setDownloadUrl(QUrl(link));
    FURLChecked = true;
}

base::Result<bool> TBAIDUStoreUpdateTool::DoDownload() {
    if (FURLChecked)
        return THttpUpdateTool::DoDownload();
    print(FUpdateItem.FileName + QStringLiteral("下载失败"));
    return false;
}

} // namespace update
