#pragma once

namespace platform {

// What a password sign-in came to.
enum class SignInOutcome {
    NoReply,       // refused while another request ran, or the exchange failed (already told)
    SignedOut,     // the reply's data is no JSON object: nobody is signed in
    NeedsIdentity, // an unverified account, sent to verification and signed out again
    SignedIn,      // verified without the account's details: the next press starts the game
    ReadyToPlay,   // verified with the account's details: the game starts now
};

} // namespace platform
