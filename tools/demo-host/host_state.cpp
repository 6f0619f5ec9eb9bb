#include "tools/demo-host/host_state.h"

#include <cstdio>

HostToken* TokenObject(HostState* state, const std::string& name) {
  for (size_t i = 0; i < state->tokens.size(); ++i) {
    if (state->tokens[i].name == name) return &state->tokens[i];
  }
  IVXVTNerit1C* device = state->getInterface(state->deviceTypeName.c_str());
  if (device == nullptr) return nullptr;
  state->tokens.push_back(HostToken{name, device, nullptr});
  return &state->tokens.back();
}

HostToken* SelectToken(HostState* state, const std::string& name) {
  HostToken* token = TokenObject(state, name);
  for (size_t i = 0; token != nullptr && i < state->tokens.size(); ++i) {
    if (&state->tokens[i] == token) state->current = i;
  }
  return token;
}

HostToken* CurrentToken(HostState* state) {
  return state->current < state->tokens.size() ? &state->tokens[state->current] : nullptr;
}

void ReleaseTokens(HostState* state) {
  for (HostToken& token : state->tokens) token.device->Release();
  state->tokens.clear();
}

const char* AnswerText(int answer) {
  switch (answer) {
    case VX_RESULT_OK:
      return "done";
    case VX_RESULT_NOT_FOUND:
      return "none";
    case VX_RESULT_NOT_SUPPORTED:
      return "not supported";
    case VX_RESULT_DEVICE_FAILURE:
      return "device failure";
    case VX_RESULT_WRONG_PASSWORD:
      return "wrong password";
    case VX_RESULT_OTHER_DEVICE:
      return "another device";
    case VX_RESULT_WRONG_STATE:
      return "not in that state";
    default:
      return "failed";
  }
}

std::string HexPrefix(const uint8_t* bytes, size_t count) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text + "...";
}
