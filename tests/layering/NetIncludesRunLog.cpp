// Must not compile: net sits below the run log, so its headers are out of reach.
#include "runlog/RunLog.h"
