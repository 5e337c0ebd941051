#pragma once

#include <QString>

namespace platform {

// The values of the current platform sign-in, kept in memory only.
struct SignInState {
    QString Account;
    QString Password;
    QString UserId; // empty: not signed in
    QString OriginalUserId;
    QString ExtUid;
    QString Uid;
    QString Token;
    QString ExtToken;
    QString SmallId;
    QString SmallUserName;
    QString LoginCredential;
    QString CredentialAccount;
    QString CodeType;
    QString SessionId;
    bool PasswordLogin = false; // a skin without the mode switch signs in by SMS code
    QString QueryKey;
};

// The process-wide sign-in state.
SignInState& signInState();
// Back to a fresh state (tests, and a new run of the flows).
void resetSignInState();

} // namespace platform
