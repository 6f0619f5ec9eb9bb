// What the demo host keeps while it runs its steps: a device object per
// token it has opened (the first one made also answers for tokens not
// opened), the token the next steps act on, and the wrapped key on its way
// from one token to another.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "include/vtoknerit1c.h"

inline constexpr uint32_t kWrappedKeySize = 44;
inline constexpr uint32_t kSessionKeySize = 32;

struct HostToken {
  std::string name;
  IVXVTNerit1C* device = nullptr;
  ICSPHardware* hardware = nullptr;  // once its key pairs are made
  ICSPHardwareRNG* random = nullptr;
};

struct HostState {
  VXGetInterfaceFunction getInterface = nullptr;
  std::string deviceTypeName;
  std::deque<HostToken> tokens;  // (their places stay where they are)
  size_t current = 0;
  uint8_t sessionKey[kSessionKeySize] = {};
  uint8_t wrapped[kWrappedKeySize] = {};
  bool holdsWrap = false;
};

// The object of that token, made when the host has none for it yet; nullptr
// when none can be made.
HostToken* TokenObject(HostState* state, const std::string& name);
// TokenObject, made the token the steps act on.
HostToken* SelectToken(HostState* state, const std::string& name);
// The token the steps act on: the one last opened or chosen.
HostToken* CurrentToken(HostState* state);
void ReleaseTokens(HostState* state);

// The host's words for a result of the device operations.
const char* AnswerText(int answer);
// The first bytes of a value in hexadecimal, then "...".
std::string HexPrefix(const uint8_t* bytes, size_t count);
