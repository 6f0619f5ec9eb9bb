// A small token for the login tests that look at exact bytes: it answers
// Format, Login and Logout as a token does, keeps every request it was sent,
// and can answer a login at any protection level. The blocks are protected
// on the token's side of the emulator, not with the plug-in's code. It sits
// behind a ScriptedCard of the fake PC/SC.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/transport/login/reference_hashes.h"
#include "tools/fake-pcsc/fake_pcsc.h"

struct ScriptedToken {
  uint32_t serial = 424242;
  uint8_t version = 13;
  uint32_t flags = 0;  // reported in GetInfo; bit 27 selects the suite

  // What the token holds: the password value given at format, and the
  // session key it handed out at the last login.
  Value32 storedValue{};
  bool formatted = false;
  bool sessionOpen = false;
  Value32 sessionKey{};
  uint8_t nextKeySeed = 0x40;

  // Every request as it arrived, its block rebuilt (byte 0 = 1).
  std::vector<std::vector<uint8_t>> requests;
  // The login request's data field after the token removed its protection.
  std::vector<Value32> loginValues;

  // The level of a successful login's reply, and the status of a logout.
  uint8_t replyLevel = 2;
  uint8_t logoutStatus = 0;
  // Sends a login request back unchanged as its own reply, as a broken or
  // hostile device between host and token could.
  bool echoLogin = false;

  std::vector<uint8_t> Answer(const std::vector<uint8_t>& apdu);
  fake_pcsc::ScriptedCard card{[this](const std::vector<uint8_t>& apdu) { return Answer(apdu); }};
};
