#pragma once

#include "app/core/ExecutableStructure.h"

// The operator's CONFIG.json: the record's fields by name, the skin position
// excepted (the tool fills it). Missing members are empty or 0.
core::TExecutableStructure readOperatorConfig(const QString& path);
