#pragma once

#include "catalogue/Collections.h"

#include <QString>

namespace catalogue {

// Which update tool fetches an item. Stored by the names "dkHttp",
// "dkBAIDUNetDisk", "dt360NetDisk", "dkFtp" and "dkAlbum", in this order.
// A fixed underlying type: a kind without a tool is a value CreateTool
// refuses, not undefined behaviour.
enum class DownloadKind : int { Http, BaiduNetDisk, NetDisk360, Ftp, Album };
// When an item is fetched: before play, in the background, or when a file
// turns out to be missing. Stored as "dtSystem", "dtBackground", "dtDownIfNeed".
enum class UpdateCategory { System, Background, OnDemand };

// A file the launcher keeps current: where to fetch it, its digest, where it goes.
class UpdateItem : public CollectionItem {
public:
    using CollectionItem::CollectionItem;

    QString Url;
    QString Code;
    QString SHA256;   // of the file as served; signed updates vouch for it
    qint64 Size = -1; // bytes of the file as served: a transfer stops past it; -1 not given
    bool Zip = false;
    QString FileName;
    QString Path;
    DownloadKind DownKind = DownloadKind::Http;
    UpdateCategory DownType = UpdateCategory::System;

    void AssignTo(CollectionItem* dest) const override;
};

} // namespace catalogue
