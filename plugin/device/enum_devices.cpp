#include "plugin/device/enum_devices.h"

#include <cstdint>
#include <cstring>

#include "include/vtoknerit1c.h"
#include "plugin/device/device_name.h"
#include "transport/link/registered_handles.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"

namespace {

int Enumerate(bool opened, const char* deviceName, int index, char* name) {
  // The name is written only where the host passed a place for it; the
  // handle pair to register and the name to unregister are inputs.
  if (opened) {
    if (name != nullptr) std::strcpy(name, deviceName);
    return VX_RESULT_OK;
  }
  if (name == nullptr && (index == VX_ENUM_REGISTER_HANDLE || index == VX_ENUM_UNREGISTER_HANDLE)) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  uint32_t number = 0;
  uint32_t status;
  if (index == VX_ENUM_UNREGISTER_HANDLE) {
    number = static_cast<uint32_t>(ParseDeviceNumber(name));
    status = UnregisterHandle(number);
  } else if (index == VX_ENUM_REGISTER_HANDLE) {
    status = RegisterHandle(reinterpret_cast<const uint8_t*>(name), &number);
  } else if ((index & VX_ENUM_REGISTERED_MARKER) != 0) {
    status = EnumRegisteredHandle(static_cast<uint32_t>(index) & ~uint32_t{VX_ENUM_REGISTERED_MARKER},
                                  &number);
  } else {
    status = ProbeReaderSerial(static_cast<uint32_t>(index), &number);
  }
  if (status == kStatusNotFound) return VX_RESULT_NOT_FOUND;
  if (status != kStatusSuccess) return VX_RESULT_DEVICE_FAILURE;
  if (name != nullptr) FormatDeviceName(number, name);
  return VX_RESULT_OK;
}

}  // namespace

int EnumerateDevices(bool opened, const char* deviceName, int index, char* name) {
  // The reader probe and the handle table's first use open named mutexes,
  // whose names are allocated; running out of memory there stays inside.
  try {
    return Enumerate(opened, deviceName, index, name);
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
}
