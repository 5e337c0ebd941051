#pragma once

#include "config/AppendedConfig.h"

#include <QByteArray>

namespace testsupport {

// A launcher file carrying the operator's configuration, as the tool packs it.
QByteArray packedLauncher(const config::OperatorConfiguration& record);

} // namespace testsupport
