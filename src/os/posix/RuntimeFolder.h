#pragma once

#include <QString>

namespace os {

// A folder only this user can enter, for what other users must not be able
// to create first (the instance lock and its socket): $XDG_RUNTIME_DIR, else
// "game-launcher-<uid>" in the temporary folder, else "run" in the user's
// state folder. A folder that another user owns, or that others may enter,
// is passed over. Ends in "/"; empty, with the reason in `error`, when none
// can be had.
QString runtimeFolder(QString& error);

} // namespace os
