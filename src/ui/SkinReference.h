#pragma once

#include <QString>

namespace ui {

// The skin reference of the operator's guide, in Markdown: the bounds the
// launcher holds a skin to, the window's properties and, for every control
// class, what it is for and the properties it takes beyond every control's.
// Written from the control classes themselves; needs a QApplication.
QString skinReference();

} // namespace ui
