#pragma once

#include <QtGlobal>

class QByteArray;
class QImage;

// What a skin may ask for. A skin travels inside a file players download, so
// one damaged or hostile value must not take the player's memory; real skins
// stay far below these.
namespace ui::limits {

inline constexpr int kMaxExtent = 4096;           // width or height of a window or control
inline constexpr int kMaxPosition = 8192;         // left or top, either sign
inline constexpr int kMaxComponents = 4000;       // controls on one window
inline constexpr int kMaxListItems = 4096;        // items of one list, collection or set
inline constexpr int kMaxStreamElements = 250000; // values, properties and components of a skin
inline constexpr qint64 kMaxInflatedSkin = 64LL * 1024 * 1024;

// The value within its bounds; a clamped value is written to the run log.
int extent(qint64 value, const char* what);
int position(qint64 value, const char* what);

// The picture decoded, or a null image (with a run-log line) when it is not
// a picture or larger than kMaxExtent on a side.
QImage decodePicture(const QByteArray& bytes);

} // namespace ui::limits
