// Must not compile: ciphers sit below the configuration they are keyed from.
#include "config/BuildSettings.h"
