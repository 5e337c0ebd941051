#pragma once

#include "app/core/AppendedConfig.h"

#include <QByteArray>

namespace testsupport {

// A launcher file carrying the operator's configuration, as the tool packs it.
QByteArray packedLauncher(const core::TExecutableStructure& record);

} // namespace testsupport
