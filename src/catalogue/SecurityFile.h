#pragma once

#include "catalogue/Collections.h"

#include <QString>

namespace catalogue {

// An entry of the configuration's security files: stored and loaded with it, used by nothing.
class SecurityFile : public CollectionItem {
public:
    using CollectionItem::CollectionItem;

    QString FileName;
    QString Password;
};

} // namespace catalogue
