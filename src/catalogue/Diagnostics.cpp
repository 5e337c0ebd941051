/*
 * Defines the catalogue's logging category; debug messages are off by default.
 */
#include "catalogue/Diagnostics.h"

namespace catalogue {
Q_LOGGING_CATEGORY(lcCatalogue, "launcher.catalogue", QtInfoMsg)
} // namespace catalogue
