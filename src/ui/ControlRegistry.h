#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

class QWidget;

namespace ui {

class SkinControl;

// A control class a skin may name: what it is for and how it is made.
struct ControlClass {
    QByteArray name;
    const char* role;
    std::function<SkinControl*(QWidget*)> create;
};

// Every control class of the launcher, in the order the guide lists them.
const QList<ControlClass>& controlClasses();

// Creates the control a skin names by class, or nothing for a class this
// launcher does not have.
SkinControl* createControl(const QByteArray& className, QWidget* parent);

} // namespace ui
