#pragma once

#include "catalogue/Collections.h"

#include <QString>

namespace catalogue {

// A fixed underlying type: a kind without a tool is a value CreateTool
// refuses, not undefined behaviour.
enum TupDownKind : int { dkHttp, dkBAIDUNetDisk, dt360NetDisk, dkFtp, dkAlbum };
enum TutDownType { dtSystem, dtBackground, dtDownIfNeed };

// A file the launcher keeps current: where to fetch it, its digest, where it goes.
class TUpdateItem : public TuCollectionItem {
public:
    using TuCollectionItem::TuCollectionItem;

    QString Url;
    QString Code;
    QString SHA256; // of the file as served; signed updates vouch for it
    bool Zip = false;
    QString FileName;
    QString Path;
    TupDownKind DownKind = dkHttp;
    TutDownType DownType = dtSystem;

    void AssignTo(TuCollectionItem* dest) const override;
};

} // namespace catalogue
