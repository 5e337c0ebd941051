#pragma once

#include "skin/StreamLimits.h"

#include <QSize>
#include <QtGlobal>
#include <functional>

class QByteArray;
class QImage;

// What a skin's windows may ask for, beside what its data may hold.
namespace ui::limits {

inline constexpr int kMaxExtent = 4096;     // width or height of a window or control
inline constexpr int kMaxPosition = 8192;   // left or top, either sign
inline constexpr int kMaxComponents = 4000; // controls on one window

// The value within its bounds; a clamped value is written to the run log.
int extent(qint64 value, const char* what);
int position(qint64 value, const char* what);

// The picture decoded, or a null image (with a run-log line) when it is not
// a picture or larger than kMaxExtent on a side.
QImage decodePicture(const QByteArray& bytes);
// The same, handing the size of a picture refused for it to `tooLarge`.
QImage decodePicture(const QByteArray& bytes, const std::function<void(QSize)>& tooLarge);

} // namespace ui::limits
