#pragma once

#include <QString>

class QWidget;

namespace app {

// Right-clicking `window`, or a control on it without a menu of its own,
// offers "打开日志文件夹", which opens `folder` (where the run log is) in the
// file manager, so a player can find the log support asks for. Every skin
// has a window, so every skin has the entry.
void offerLogFolder(QWidget* window, const QString& folder);

} // namespace app
