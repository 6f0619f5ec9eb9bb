// The command codes that tests look for on the wire, written down here apart
// from transport/protocol/token_command.h so that a wrong code there shows.
#pragma once

#include <cstdint>

namespace wire {

inline constexpr uint8_t kLogin = 0x01;
inline constexpr uint8_t kLoginDstu = 0x81;
inline constexpr uint8_t kReadJournal = 0x04;
inline constexpr uint8_t kGetState = 0x05;
inline constexpr uint8_t kGetRandom = 0x0A;
inline constexpr uint8_t kFormat = 0x0C;
inline constexpr uint8_t kFormatDstu = 0x8C;
inline constexpr uint8_t kGetInfo = 0x0D;
inline constexpr uint8_t kLogout = 0x14;
inline constexpr uint8_t kReadPage = 0x0B;
inline constexpr uint8_t kEraseSector = 0x20;
inline constexpr uint8_t kEraseSigningKey = 0x28;
inline constexpr uint8_t kEraseAgreementKey = 0x29;
inline constexpr uint8_t kWritePage = 0x46;
inline constexpr uint8_t kChangePassword = 0x3C;
inline constexpr uint8_t kChangePasswordDstu = 0xBC;

}  // namespace wire
