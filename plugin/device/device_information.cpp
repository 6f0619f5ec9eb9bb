// What the device object reads of the token's device information: GetInfo,
// GetDeviceInfoByte and the password view of the information extension.
#include <cstdint>

#include "plugin/device/information_reading.h"
#include "plugin/device/vtoknerit1c.h"
#include "transport/protocol/device_info.h"
#include "transport/queries/device_queries.h"

namespace {

constexpr uint32_t kMaximumPasswordTries = 15;
constexpr uint32_t kFirstPasswordFlagBit = 1;
constexpr uint32_t kSecondPasswordFlagBit = 2;

// A fresh record of the token, read under the reader mutex and with the
// connection given back before the answer: 0, 5, or 0xFFFF when wanted is
// false (the host asked for nothing).
int ReadInformation(TokenConnection* opened, const char* name, ReadinessCheck check, bool wanted,
                    DeviceInfoRecord* record) {
  InformationReading reading(opened, name, check);
  if (reading.connection() == nullptr) return VX_RESULT_DEVICE_FAILURE;
  if (!wanted) return VX_RESULT_WRONG_STATE;
  if (ReadDeviceInfo(reading.connection(), record) != kStatusSuccess) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  return VX_RESULT_OK;
}

void Put(uint32_t* output, uint32_t value) {
  if (output != nullptr) *output = value;
}

}  // namespace

int VTokNerit1C::GetInfo(const char* name, uint32_t* infoByte, uint32_t* version,
                         uint32_t* infoWord, uint32_t* passwordFlag1, uint32_t* passwordFlag2,
                         uint32_t* triesLeft, uint32_t* maximumTries, uintptr_t) {
  const bool wanted = infoByte != nullptr || version != nullptr || infoWord != nullptr ||
                      passwordFlag1 != nullptr || passwordFlag2 != nullptr ||
                      triesLeft != nullptr || maximumTries != nullptr;
  DeviceInfoRecord record{};
  try {
    const int answer = ReadInformation(opened() ? connection() : nullptr, name,
                                       ReadinessCheck::kReadyOrNotSupported, wanted, &record);
    if (answer != VX_RESULT_OK) return answer;
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
  // Flags reported as "none" have no password flag set and no failed try.
  const uint32_t flags = ConnectionFlags(record.flags);
  Put(infoByte, record.infoByte);
  Put(version, record.version);
  Put(infoWord, record.infoWord);
  Put(passwordFlag1, (flags >> kFirstPasswordFlagBit) & 1);
  Put(passwordFlag2, (flags >> kSecondPasswordFlagBit) & 1);
  Put(triesLeft, kMaximumPasswordTries - (flags >> kFailedTriesShift));
  Put(maximumTries, kMaximumPasswordTries);
  return VX_RESULT_OK;
}

int VTokNerit1C::GetDeviceInfoByte(const char* name, uint32_t* value) {
  DeviceInfoRecord record{};
  try {
    const int answer = ReadInformation(opened() ? connection() : nullptr, name,
                                       ReadinessCheck::kReadyNotSupportedOrInvalid,
                                       value != nullptr, &record);
    if (answer != VX_RESULT_OK) return answer;
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
  *value = record.stateByte;
  return VX_RESULT_OK;
}

// Both read the token even when the host passes no place for an answer.
int VTokNerit1C::GetPasswordTries(const char* name, uint32_t* triesLeft, uint32_t* maximum) {
  uint32_t left = 0;
  uint32_t most = 0;
  const int answer = GetInfo(name, nullptr, nullptr, nullptr, nullptr, nullptr, &left, &most, 0);
  if (answer != VX_RESULT_OK) return answer;
  Put(triesLeft, left);
  Put(maximum, most);
  return answer;
}

int VTokNerit1C::GetPasswordFlags(const char* name, uint32_t* flag) {
  uint32_t first = 0;
  uint32_t second = 0;
  const int answer = GetInfo(name, nullptr, nullptr, nullptr, &first, &second, nullptr, nullptr, 0);
  if (answer != VX_RESULT_OK) return answer;
  Put(flag, (first == 1 || second == 1) ? 1 : 0);
  return answer;
}
