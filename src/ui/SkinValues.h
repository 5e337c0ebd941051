#pragma once

#include "skin/ComponentStream.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <optional>

class QWidget;

// Skin property values as the controls use them.
namespace ui {

std::optional<qint64> integerValue(const StreamValue& value);
std::optional<bool> boolValue(const StreamValue& value);
std::optional<QString> textValue(const StreamValue& value);
// A colour by number (0x00BBGGRR, or a system colour) or by name (clRed).
std::optional<QColor> colorValue(const StreamValue& value);
// Font.Name, Font.Size, Font.Height, Font.Color, Font.Style: false when the name is no font
// property.
bool applyFontProperty(QFont& font, QColor& color, QByteArrayView name, const StreamValue& value);

// The image inside a picture value: an optional graphic class name, an
// optional 4-byte length, then BMP, PNG, JPEG or GIF data. Empty when none.
QByteArray pictureBytes(const QByteArray& value);
QImage pictureImage(const QByteArray& value);

// The key colour of the window `widget` sits on, when that window has one.
std::optional<QColor> windowKeyColour(const QWidget* widget);
// The picture with every pixel of the key colour made transparent, as the
// window's key colour does on the desktop.
QImage keyedOut(const QImage& picture, const QColor& key);

} // namespace ui
