#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// How the catalogue documents' members are read.
namespace catalogue {

// A string's value; any other value's JSON text; empty when missing.
QString readText(const QJsonObject& object, const QString& name);
QString valueText(const QJsonValue& value);
// An integer's value; a fraction rounded half to even; true 1, false 0; a
// string holding a decimal integer; anything else 0.
qint32 readInteger(const QJsonObject& object, const QString& name);
// An optionally signed decimal integer that fits 32 bits, and nothing else.
std::optional<qint32> decimalInteger(const QString& text);
// Parses a document; a top-level value that is not an object parses to an
// empty object. Nothing when the text is not JSON.
std::optional<QJsonObject> parseDocument(const QString& text);

} // namespace catalogue
