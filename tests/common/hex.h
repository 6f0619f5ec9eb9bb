// Hex strings in tests: byte strings in memory order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> HexToBytes(const std::string& hex);
std::string BytesToHex(const uint8_t* data, size_t length);

inline std::string BytesToHex(const std::vector<uint8_t>& data) {
  return BytesToHex(data.data(), data.size());
}
