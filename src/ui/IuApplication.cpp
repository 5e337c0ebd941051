/*
 * Keeps the process-wide application pointer, null until set, without owning it.
 */
#include "ui/IuApplication.h"

namespace ui {

namespace {
IuApplication* g_application = nullptr;
}

IuApplication* application() {
    return g_application;
}
void setApplication(IuApplication* app) {
    g_application = app;
}

} // namespace ui
