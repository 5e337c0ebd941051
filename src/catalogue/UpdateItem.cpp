#include "catalogue/UpdateItem.h"

namespace catalogue {

void TUpdateItem::AssignTo(TuCollectionItem* dest) const {
    TuCollectionItem::AssignTo(dest);
    auto* item = dynamic_cast<TUpdateItem*>(dest);
    if (!item)
        return;
    item->Url = Url;
    item->Code = Code;
    item->SHA256 = SHA256;
    item->Zip = Zip;
    item->FileName = FileName;
    item->Path = Path;
    item->DownKind = DownKind;
    item->DownType = DownType;
}

} // namespace catalogue
