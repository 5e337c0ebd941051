#pragma once

namespace os {

// Standard input, output and error carry bytes as they are: a command-line
// tool's output may be a script with its own line ends or a binary payload,
// which the Windows C runtime would rewrite (LF to CR LF). Nothing to do on
// POSIX.
void useBinaryStandardStreams();

} // namespace os
