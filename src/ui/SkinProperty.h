#pragma once

#include <QByteArrayView>
#include <QList>

namespace ui {

// A property a skin may give a control: its name as the skin spells it (a
// name ending in "*" stands for every name it begins), the value it takes
// with the bounds the launcher holds it to, and what it does. The list of a
// control is the one place that says what the control takes: a property not
// on it is skipped, and the operator's guide is written from it.
struct SkinProperty {
    const char* name;
    const char* value;
    const char* meaning;
};
using SkinProperties = QList<SkinProperty>;

// The kinds of value, as the guide names them.
namespace skinvalue {
inline constexpr char kInteger[] = "integer";
inline constexpr char kPosition[] = "integer, -8192 to 8192 (clamped)";
inline constexpr char kExtent[] = "integer, 0 to 4096 (clamped)";
inline constexpr char kBoolean[] = "True or False";
inline constexpr char kText[] = "string";
inline constexpr char kColour[] = "colour: $00BBGGRR or a name (clRed, clBtnFace, ...)";
inline constexpr char kPicture[] =
    "picture: {picture 'file'}, BMP, PNG, JPEG or GIF, at most 4096 pixels a side";
inline constexpr char kAny[] = "any";
} // namespace skinvalue

// Whether `name` is on the list.
bool takesProperty(const SkinProperties& properties, QByteArrayView name);

} // namespace ui
