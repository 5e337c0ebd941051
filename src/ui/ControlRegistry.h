#pragma once

#include <QByteArray>

class QWidget;

namespace ui {

class SkinControl;

// Creates the control a skin names by class, or nothing for a class this
// launcher does not have.
SkinControl* createControl(const QByteArray& className, QWidget* parent);

} // namespace ui
