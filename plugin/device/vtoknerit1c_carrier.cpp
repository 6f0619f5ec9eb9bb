#include "plugin/device/vtoknerit1c_carrier.h"

#include <new>

#include "plugin/device/enum_devices.h"
#include "transport/link/token_reader.h"

namespace {

constexpr uint32_t kFurtherObjectType = 17;

}  // namespace

VTokNerit1CCarrier::VTokNerit1CCarrier() : connection_(nullptr), deviceName_{}, opened_(0) {}

void* VTokNerit1CCarrier::Destroy(uint32_t flags) {
  this->~VTokNerit1CCarrier();
  if ((flags & 1) != 0) ::operator delete(static_cast<void*>(this));
  return this;
}

void VTokNerit1CCarrier::Release() {
  if (connection_ != nullptr) {
    CloseConnection(connection_);
    connection_ = nullptr;
  }
  Destroy(1);
}

int VTokNerit1CCarrier::EnumDevices(int index, char* name, uintptr_t) {
  return EnumerateDevices(opened(), deviceName_, index, name);
}

int VTokNerit1CCarrier::GetApplication(const char*, uint32_t* capabilities, void**) {
  if (capabilities != nullptr) *capabilities = kCarrierCapabilities;
  return VX_RESULT_OK;
}

// The operations on an open token come with the connection and the user
// session; until then the object cannot be opened.
int VTokNerit1CCarrier::Open(const char*, const char*, uint32_t) {
  return opened() ? VX_RESULT_WRONG_STATE : VX_RESULT_DEVICE_FAILURE;
}

int VTokNerit1CCarrier::Close(const char*, uintptr_t) { return VX_RESULT_WRONG_STATE; }

int VTokNerit1CCarrier::ChangePassword(const char*, const char*, uintptr_t) {
  return VX_RESULT_WRONG_STATE;
}

int VTokNerit1CCarrier::EraseStorage(const char*, uintptr_t) { return VX_RESULT_WRONG_STATE; }

int VTokNerit1CCarrier::GetStoredKeyType(const char*, uint32_t, uint32_t*, uintptr_t) {
  return VX_RESULT_WRONG_STATE;
}

int VTokNerit1CCarrier::ReadObject(const char*, uint32_t objectType, uint8_t*, uint32_t*,
                                   uintptr_t) {
  return objectType == kFurtherObjectType ? VX_RESULT_DEVICE_FAILURE : VX_RESULT_WRONG_STATE;
}

int VTokNerit1CCarrier::WriteObject(const char*, uint32_t, const uint8_t*, uint32_t, uintptr_t) {
  return VX_RESULT_WRONG_STATE;
}

int VTokNerit1CCarrier::GetJournalRecord(const char*, uint32_t, uint32_t*, char*, char*, char*,
                                         uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}

int VTokNerit1CCarrier::GetInfo(const char*, uint32_t*, uint32_t*, uint32_t*, uint32_t*,
                                uint32_t*, uint32_t*, uint32_t*, uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}

int VTokNerit1CCarrier::GetDeviceInfoByte(const char*, uint32_t*) {
  return VX_RESULT_NOT_SUPPORTED;
}

int VTokNerit1CCarrier::DeviceReserved1(uintptr_t, uintptr_t, uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}
int VTokNerit1CCarrier::DeviceReserved2(uintptr_t, uintptr_t, uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}
int VTokNerit1CCarrier::DeviceReserved3(uintptr_t, uintptr_t) { return VX_RESULT_NOT_SUPPORTED; }
int VTokNerit1CCarrier::DeviceReserved4(uintptr_t, uintptr_t) { return VX_RESULT_NOT_SUPPORTED; }

IVXVTNerit1C* CreateVTokNerit1CCarrier() { return new (std::nothrow) VTokNerit1CCarrier; }
