// Must not compile: the skin as data sits below the widgets.
#include "ui/SkinLimits.h"
