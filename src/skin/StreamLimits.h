#pragma once

#include <QtGlobal>

// How much a skin's data may hold. A skin travels inside a file players
// download, so one damaged or hostile value must not take the player's
// memory; real skins stay far below these.
namespace ui::limits {

inline constexpr int kMaxListItems = 4096;        // items of one list, collection or set
inline constexpr int kMaxStreamElements = 250000; // values, properties and components of a skin
inline constexpr qint64 kMaxInflatedSkin = 64LL * 1024 * 1024;

} // namespace ui::limits
