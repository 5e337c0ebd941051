#pragma once

#include "os/DisplayModes.h"

#include <QSize>
#include <QStringList>
#include <optional>
#include <vector>

namespace ui {

// The game resolutions offered for the display's modes: wider than 640,
// each size once, ascending by width then height; "800x600" and "1024x768"
// when no mode qualifies.
QStringList resolutionItems(const std::vector<os::DisplayMode>& modes);

// The item for the current size, else "1024x768", else the first; -1 for an empty list.
int resolutionIndexFor(const QStringList& items, int width, int height);

// The primary display's modes; where the system names none, the primary
// screen's own size in device pixels.
std::vector<os::DisplayMode> displayModesOrScreenSize();

// "<width>x<height>" read back; nothing for any other text.
std::optional<QSize> parseResolution(const QString& item);

} // namespace ui
