// The token's password commands: Format, Login and ChangePassword with
// their DSTU variants, and Logout.
//
// The token never sees a password, only its value V10000 (the 10,000th value
// of the chain V1 = H(password), V(i+1) = H(V(i)), H being GOST 34.311-95 for
// the plain commands and Kupyna-256 for the DSTU variants). It keeps that
// value; the login key is K = H(V10000).
//
// - Format stores the 32 bytes it is sent as the new value, erases both
//   memory areas, drops both key pairs, clears the failed tries, ends any
//   session and journals itself. It needs no session.
// - Login answers 22 while a session exists (before anything else). Its
//   request must come at level 2 under K: one that does not open under K, or
//   whose value differs, was made from another password and answers 23,
//   counting a failed try (at most 15); a login that succeeds clears them.
//   The reply carries a fresh random 32-byte session key, sealed at level 2
//   under K; the session then runs under that key.
// - ChangePassword needs a sealed request within the session (40, 21;
//   checked, like every protected request, under the session key). It
//   stores data bytes 0..31 as the new value (the DSTU variant differs only
//   in the chain the host ran), keeps the session and its key and the
//   failed-try count, and journals operation 1. The reply is sealed.
// - Logout ends the session (status 0 also without one).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/token-emulator/token_commands.h"

namespace token_emulator {

inline constexpr uint8_t kCmdLogin = 0x01;
inline constexpr uint8_t kCmdLoginDstu = 0x81;
inline constexpr uint8_t kCmdFormat = 0x0C;
inline constexpr uint8_t kCmdFormatDstu = 0x8C;
inline constexpr uint8_t kCmdLogout = 0x14;
inline constexpr uint8_t kCmdChangePassword = 0x3C;
inline constexpr uint8_t kCmdChangePasswordDstu = 0xBC;

inline constexpr size_t kPasswordValueSize = 32;
inline constexpr unsigned kMaxFailedTries = 15;

// Operation code and detail of the journal record a format leaves.
inline constexpr uint8_t kJournalPasswordChanged = 1;
inline constexpr uint8_t kJournalFormatted = 5;
inline constexpr uint16_t kJournalByUser = 1;

// V10000 of the password by the chain of that suite.
void DerivePasswordValue(Suite chain, const uint8_t* password, size_t length,
                         uint8_t value[kPasswordValueSize]);

void HandleFormat(TokenCore& core, const Request& request, Reply& reply);
void HandleLogin(TokenCore& core, const Request& request, Reply& reply);
void HandleLogout(TokenCore& core, const Request& request, Reply& reply);
void HandleChangePassword(TokenCore& core, const Request& request, Reply& reply);

}  // namespace token_emulator
