/*
 * Copies an item's own fields to another UpdateItem once the base class has done its part; a
 * destination of another type gets just that part.
 */
#include "catalogue/UpdateItem.h"

namespace catalogue {

void UpdateItem::AssignTo(CollectionItem* dest) const {
    CollectionItem::AssignTo(dest);
    auto* item = dynamic_cast<UpdateItem*>(dest);
    if (!item)
        return;
    // A field added to the class must be added here too, or copies keep the destination's old
    // value.
    item->Url = Url;
    item->Code = Code;
    item->SHA256 = SHA256;
    item->Size = Size;
    item->Zip = Zip;
    item->FileName = FileName;
    item->Path = Path;
    item->DownKind = DownKind;
    item->DownType = DownType;
}

} // namespace catalogue
