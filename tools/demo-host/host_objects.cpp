#include "tools/demo-host/host_objects.h"

#include <cstdio>
#include <vector>

namespace {

// The host's buffer for a stored object.
constexpr uint32_t kObjectBufferSize = 4096;
// The longest object the host writes.
constexpr uint32_t kLongestWrite = 65535;

}  // namespace

void MakeObjectBytes(uint32_t length, uint32_t seed, uint8_t* data) {
  for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(seed + 13 * i + (i >> 3));
}

uint32_t ObjectDigest(const uint8_t* data, uint32_t length) {
  uint32_t h = 0x811C9DC5u;
  for (uint32_t i = 0; i < length; ++i) h = (h ^ data[i]) * 0x01000193u;
  return h;
}

void WriteStoredObject(HostToken* token, uint32_t type, uint32_t length, uint32_t seed) {
  if (length > kLongestWrite) length = kLongestWrite;
  std::vector<uint8_t> data(length);
  MakeObjectBytes(length, seed, data.data());
  const int answer = token->device->WriteObject(nullptr, type, data.data(), length, 0);
  std::printf("write %u, %u bytes: %s\n", static_cast<unsigned>(type),
              static_cast<unsigned>(length), AnswerText(answer));
}

void ReadStoredObject(HostToken* token, uint32_t type) {
  std::vector<uint8_t> buffer(kObjectBufferSize);
  uint32_t length = 0;
  const int answer =
      token->device->ReadObject(token->name.c_str(), type, buffer.data(), &length, 0);
  if (answer != VX_RESULT_OK) {
    std::printf("read %u: %s\n", static_cast<unsigned>(type), AnswerText(answer));
    return;
  }
  std::printf("read %u: %u bytes, digest %08x\n", static_cast<unsigned>(type),
              static_cast<unsigned>(length),
              static_cast<unsigned>(ObjectDigest(buffer.data(), length)));
}

void ShowStoredKeyType(HostToken* token) {
  uint32_t type = 0;
  const int answer = token->device->GetStoredKeyType(nullptr, 0, &type, 0);
  if (answer == VX_RESULT_OK) {
    std::printf("stored key type: %u\n", static_cast<unsigned>(type));
  } else {
    std::printf("stored key type: %s\n",
                answer == VX_RESULT_NOT_FOUND ? "none" : AnswerText(answer));
  }
}

void EraseStorage(HostToken* token) {
  std::printf("erase: %s\n", AnswerText(token->device->EraseStorage(nullptr, 0)));
}
