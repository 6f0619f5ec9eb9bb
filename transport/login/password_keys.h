// The values the plug-in derives from a password; the password itself never
// reaches the token. The hashes and the chain are the suite's
// (transport/channel/suite_hashes.h); here is what a password may be.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/channel/suite_hashes.h"

// The longest password a connection can keep (its storedPassword field).
// Operations that send a password value or keep the password refuse longer
// ones with kStatusInvalidParameter before anything is sent or written.
constexpr size_t kMaxPasswordLength = 64;

// True for a password that fits; its length (without the terminator) in
// *length. A missing password does not fit.
bool PasswordFits(const char* password, size_t* length);
