// A command block APDU written out by hand, the way the host frames a block:
// FF 14 00 00, Lc, block bytes 1 to the end (command, level, parameter, data,
// MAC, all zero past the header), Le.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> CommandApdu(size_t blockSize, uint8_t command, uint8_t level = 0,
                                        uint8_t parameter = 0) {
  std::vector<uint8_t> apdu(5 + (blockSize - 1) + 1, 0);
  apdu[0] = 0xFF;
  apdu[1] = 0x14;
  apdu[4] = static_cast<uint8_t>(blockSize - 1);
  apdu[5] = command;
  apdu[6] = level;
  apdu[7] = parameter;
  apdu.back() = static_cast<uint8_t>(blockSize + 2);
  return apdu;
}

// Offsets in a response APDU, which starts with block byte 1.
constexpr size_t kRespCommand = 0, kRespLevel = 1, kRespStatus = 2, kRespData = 3;

inline uint32_t ResponseLe32(const std::vector<uint8_t>& r, size_t at) {
  return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<uint32_t>(r[at + 3]) << 24;
}
