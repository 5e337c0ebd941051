/*
 * Writes the skin reference in Markdown from the limit constants and from the property lists that
 * the controls return. skinReference builds a window and one instance of each registered control
 * class, because a list can only be asked of an object. The shared properties are printed once,
 * and ownProperties takes them out of each class's list before propertyTable renders what is left.
 * A new class or property therefore appears here once it is registered or listed.
 */
#include "ui/SkinReference.h"

#include "skin/StreamLimits.h"
#include "ui/ControlRegistry.h"
#include "ui/MainForm.h"
#include "ui/SkinLimits.h"

#include <memory>

namespace ui {

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each arg call fills the lowest marker left, wherever it occurs, so the order of the calls must
// follow the numbers: kMaxExtent, 4096, fills both the size row and the picture row. The MiB
// figure is an integer division and rounds down.
QString boundsTable() {
    return QStringLiteral("| what | bound |\n|---|---|\n"
                          "| width or height of the window or a control | 0 to %1 pixels |\n"
                          "| left or top of a control | -%2 to %2 pixels |\n"
                          "| controls on the window | %3 |\n"
                          "| items of one list, collection or set | %4 |\n"
                          "| values, properties and controls of a whole skin | %5 (reading "
                          "stops there) |\n"
                          "| a picture | %1 pixels a side |\n"
                          "| the skin inflated | %6 MiB |\n")
        .arg(limits::kMaxExtent)
        .arg(limits::kMaxPosition)
        .arg(limits::kMaxComponents)
        .arg(limits::kMaxListItems)
        .arg(limits::kMaxStreamElements)
        .arg(limits::kMaxInflatedSkin / (1024 * 1024));
}

QString propertyTable(const SkinProperties& properties) {
    QString out = QStringLiteral("| property | value | meaning |\n|---|---|---|\n");
    // The three-argument arg replaces all markers in one pass, so a percent sign inside a
    // property's text is not taken for a marker.
    for (const SkinProperty& property : properties)
        out += QStringLiteral("| `%1` | %2 | %3 |\n")
                   .arg(text(property.name), text(property.value), text(property.meaning));
    return out;
}

// What a control takes beyond what every control takes.
SkinProperties ownProperties(const SkinControl& control) {
    // The qualified call bypasses the virtual override and gives the base list even for a derived
    // control. Without it both lists would be the same and nothing would be left.
    const SkinProperties& common = control.SkinControl::skinProperties();
    SkinProperties own;
    for (const SkinProperty& property : control.skinProperties())
        if (!takesProperty(common, property.name))
            own.append(property);
    return own;
}

} // namespace

QString skinReference() {
    QString out = QStringLiteral("### Bounds\n\nA launcher bounds what a skin may ask for, so a "
                                 "damaged or hostile skin cannot take a player's memory. Values "
                                 "past a bound are clamped or dropped, with a line in the run "
                                 "log, and the rest of the skin still loads.\n\n") +
                  boundsTable();

    const TMainForm window;
    out += QStringLiteral("\n### Every control\n\nEvery control class below takes these; a "
                          "property a class does not take is skipped.\n\n") +
           propertyTable(window.SkinControl::skinProperties());
    out += QStringLiteral("\n### The window: `TMainForm`\n\nThe skin's root object, the main "
                          "window. Beside every control's properties:\n\n") +
           propertyTable(ownProperties(window));

    for (const ControlClass& controlClass : controlClasses()) {
        // Created without a parent, so the unique_ptr is the sole owner and deletes the control
        // through SkinControl's virtual destructor.
        const std::unique_ptr<SkinControl> control(controlClass.create(nullptr));
        const SkinProperties own = ownProperties(*control);
        QString role = text(controlClass.role);
        // Needs a role of at least one character. The template below adds the full stop, so the
        // role text carries none.
        role[0] = role[0].toUpper();
        out +=
            QStringLiteral("\n### `%1`\n\n%2.").arg(QString::fromLatin1(controlClass.name), role);
        out += own.isEmpty()
                   ? QStringLiteral(" Every control's properties, no others.\n")
                   : QStringLiteral(" Beside every control's properties:\n\n") + propertyTable(own);
    }
    return out;
}

} // namespace ui
