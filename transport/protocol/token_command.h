// The command codes of the token: the `command` byte of a request block.
#pragma once

#include <cstdint>

enum class TokenCommand : uint8_t {
  Login = 0x01,
  LoginDstu = 0x81,
  GetTime = 0x02,
  SetTime = 0x03,
  ReadJournal = 0x04,
  GetState = 0x05,
  GetRandom = 0x0A,
  ReadPage = 0x0B,
  Format = 0x0C,
  FormatDstu = 0x8C,
  GetInfo = 0x0D,
  ReadSigningPublicKey = 0x0E,
  ReadSigningParameters = 0x0F,
  ReadAgreementPublicKey = 0x10,
  ReadAgreementParameters = 0x11,
  Logout = 0x14,
  EraseSector = 0x20,
  GenerateValue = 0x21,
  GetTransformResult = 0x22,
  GenerateSigningKey = 0x24,
  GenerateAgreementKey = 0x25,
  KeyAgreement = 0x26,
  EraseSigningKey = 0x28,
  EraseAgreementKey = 0x29,
  Sign = 0x2C,
  TransformSealed = 0x32,
  ReadStoredValue = 0x36,
  ReadKeyMaterial = 0x37,
  ChangePassword = 0x3C,
  ChangePasswordDstu = 0xBC,
  SetDke = 0x3E,
  SetKeyBlock = 0x3F,
  SetIv = 0x41,
  Transform = 0x42,
  StoreValue = 0x43,
  WriteSigningKey = 0x44,
  WriteAgreementKey = 0x45,
  WritePage = 0x46,
};

// Bit 7 marks the DSTU variant of the three password commands (Login,
// Format, ChangePassword): the same exchange with the other password hash.
constexpr uint8_t kDstuVariantBit = 0x80;
