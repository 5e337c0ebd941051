#pragma once

#include "config/AppendedConfig.h"

#include <QByteArray>

namespace testsupport {

// A launcher file carrying the operator's configuration, as the tool packs it,
// with `sections` (the update key's, say) just before the configuration block.
QByteArray packedLauncher(const config::OperatorConfiguration& record,
                          const QByteArray& sections = {});

} // namespace testsupport
