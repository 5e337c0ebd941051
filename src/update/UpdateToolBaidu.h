#pragma once

#include "update/UpdateToolHttp.h"

namespace update {

// The item's address is a Baidu netdisk share page whose download link is
// fetched over plain HTTP.
class BaiduShareUpdateTool : public HttpUpdateTool {
public:
    using HttpUpdateTool::HttpUpdateTool;

    // The resolved link is the tool's own: the item, read again by a later
    // run, keeps naming the share page.
    void Prepare() override;
    base::Result<bool> DoDownload() override;

private:
    bool m_urlChecked = false;
};

} // namespace update
