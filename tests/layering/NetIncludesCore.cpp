// Must not compile: net sits below core, so core's headers are out of its reach.
#include "app/core/RunLog.h"
