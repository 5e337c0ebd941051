// Must not compile: a result dropped unread hides a failure.
#include "base/Result.h"

base::Status save();

void saveAndForget() {
    save();
}
