#pragma once

// The tool's version and the fingerprint of the build settings it was built
// with (written by the build, so only one file changes with the settings).
extern const char kToolVersion[];
extern const char kSettingsFingerprint[];
