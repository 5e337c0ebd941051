#pragma once

#include "base/Result.h"
#include "update/SwapScript.h"

namespace update {

// Writes this platform's swap script into the temporary folder under a fresh
// GUID name (".bat" on Windows, ".sh" elsewhere) and starts it on its own,
// hidden, in `workingFolder` (os::startScript). Missing destination folders,
// and the give-up log's, are made first. Answers the script's path; a script that cannot be written
// is not started, one that does not start is left in place.
base::Result<QString> WriteSwapScript(const SwapScriptInputs& inputs,
                                      const SwapScriptContext& context,
                                      const QString& workingFolder);

} // namespace update
