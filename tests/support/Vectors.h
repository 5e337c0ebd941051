#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

namespace testsupport {

// One list of codecs.json ("blowfish_construction", "xxtea", ...).
QJsonArray vectors(const char* name);
// A hex member of a vector as bytes.
QByteArray hexBytes(const QJsonObject& vector, const char* member);

} // namespace testsupport
