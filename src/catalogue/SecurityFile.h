#pragma once

#include "catalogue/Collections.h"

#include <QString>

namespace catalogue {

// An entry of the configuration's security files: stored and loaded with it, used by nothing.
class TSecurityFile : public TuCollectionItem {
public:
    using TuCollectionItem::TuCollectionItem;

    QString FileName;
    QString Password;
};

} // namespace catalogue
