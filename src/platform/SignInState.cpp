/*
 * Holds the one sign-in state; a reset assigns in place, so references to it stay valid.
 */
#include "platform/SignInState.h"

namespace platform {

SignInState& signInState() {
    static SignInState state;
    return state;
}

void resetSignInState() {
    signInState() = SignInState();
}

} // namespace platform
