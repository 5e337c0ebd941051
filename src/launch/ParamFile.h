#pragma once

#include "base/Result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <utility>

namespace launch {

// The members of a parameter file in the order they are written.
using EnvObject = QList<std::pair<QString, QJsonValue>>;

EnvObject envObjectFrom(const QJsonObject& object);

// Compact JSON in which only '"', '\' and the character 0 are escaped; every
// other character, non-ASCII and control characters included, stays as it is.
QString renderEnvJson(const EnvObject& object);

inline constexpr char kParamFileSignature[] = "4meJnPyl";

// Members whose values never reach the run log.
bool isSecretEnvMember(const QString& key);

// Writes the signature and the XXTEA ciphertext of the UTF-8 JSON text,
// logging the text with its secret members masked.
base::Status WriteParamFile(const QString& path, const EnvObject& object, QByteArrayView key);

// The JSON text of a parameter file.
base::Result<QString> ReadParamFile(const QString& path, QByteArrayView key);

} // namespace launch
