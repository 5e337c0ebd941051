#pragma once

#include "config/OperatorConfiguration.h"

// The operator's CONFIG.json: the record's fields by name, the skin position
// excepted (the tool fills it). Missing members are empty or 0.
config::OperatorConfiguration readOperatorConfig(const QString& path);
