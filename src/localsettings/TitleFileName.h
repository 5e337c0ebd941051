#pragma once

#include <QString>

namespace localsettings {

// The name a launcher title gives the files kept for it (settings, server
// list cache, run log), without extension: a title may hold characters no
// file name can ("热血/怀旧服"), which become "_".
QString titleFileName(const QString& title);

} // namespace localsettings
