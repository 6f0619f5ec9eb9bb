#include "plugin/device/vtoknerit1c.h"

#include <cstring>
#include <new>

#include "plugin/device/device_connection.h"
#include "plugin/device/device_name.h"

namespace {

constexpr char kAliasExtension[] = "AliasExtension";
constexpr char kDeviceInfoExtension[] = "DeviceInfoExtension";

}  // namespace

VTokNerit1C::VTokNerit1C()
    : hardware_(nullptr),
      randomGenerator_(nullptr),
      alias_(new VTokNerit1CAliasApplication) {}

VTokNerit1C::~VTokNerit1C() { delete alias_; }

HRNGImplementationVTokNerit1C* VTokNerit1C::GetRandomGenerator() {
  if (randomGenerator_ == nullptr) randomGenerator_ = new HRNGImplementationVTokNerit1C(connectionCell_);
  return randomGenerator_;
}

int VTokNerit1C::GetApplication(const char* extension, uint32_t* capabilities,
                                void** references) {
  if (capabilities != nullptr) *capabilities = kDeviceCapabilities;
  if (references == nullptr) return VX_RESULT_OK;
  try {
    if (extension == nullptr) {
      if (hardware_ == nullptr) hardware_ = new CSPHardwareImplementationVTokNerit1C(connectionCell_);
      references[0] = static_cast<ICSPHardware*>(hardware_);
      references[1] = static_cast<ICSPHardwareRNG*>(GetRandomGenerator());
      return VX_RESULT_OK;
    }
    if (std::strcmp(extension, kAliasExtension) == 0) {
      references[0] = static_cast<IVXAliasApplication*>(alias_);
      return VX_RESULT_OK;
    }
    if (std::strcmp(extension, kDeviceInfoExtension) == 0) {
      references[0] = static_cast<IVXDeviceInfoApplication*>(this);
      return VX_RESULT_OK;
    }
    const uint32_t number = static_cast<uint32_t>(ParseDeviceNumber(extension));
    if (opened() || number == 0) return VX_RESULT_NOT_SUPPORTED;
    // A connection held from an earlier call is closed before it is
    // replaced; objects made over it keep their cell, now dead.
    CloseHeldConnection();
    TokenConnection* connection = nullptr;
    if (OpenDeviceConnection(number, &connection) != 0) return VX_RESULT_DEVICE_FAILURE;
    if (!AttachConnection(connection)) return VX_RESULT_DEVICE_FAILURE;
    references[0] = nullptr;
    references[1] = static_cast<ICSPHardwareRNG*>(GetRandomGenerator());
    return VX_RESULT_OK;
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
}

int VTokNerit1C::GetJournalRecord(const char*, uint32_t index, uint32_t*, char*, char*, char*,
                                  uintptr_t) {
  return index >= 255 ? VX_RESULT_NOT_FOUND : VX_RESULT_DEVICE_FAILURE;
}

int VTokNerit1C::GetInfo(const char*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*,
                         uint32_t*, uint32_t*, uintptr_t) {
  return VX_RESULT_DEVICE_FAILURE;
}

int VTokNerit1C::GetDeviceInfoByte(const char*, uint32_t*) { return VX_RESULT_DEVICE_FAILURE; }

int VTokNerit1C::GetInterfaceVersion() { return 6; }
int VTokNerit1C::InfoReserved1(uintptr_t, uintptr_t) { return VX_RESULT_NOT_SUPPORTED; }
int VTokNerit1C::InfoReserved2(uintptr_t, uintptr_t) { return VX_RESULT_NOT_SUPPORTED; }
int VTokNerit1C::InfoReserved3(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}

int VTokNerit1C::GetPasswordTries(const char* name, uint32_t* triesLeft, uint32_t* maximum) {
  return GetInfo(name, nullptr, nullptr, nullptr, nullptr, nullptr, triesLeft, maximum, 0);
}

int VTokNerit1C::GetPasswordFlags(const char* name, uint32_t* flag) {
  uint32_t first = 0;
  uint32_t second = 0;
  const int answer = GetInfo(name, nullptr, nullptr, nullptr, &first, &second, nullptr, nullptr, 0);
  if (answer == VX_RESULT_OK && flag != nullptr) *flag = (first == 1 || second == 1) ? 1 : 0;
  return answer;
}

IVXVTNerit1C* CreateVTokNerit1C() {
  try {
    return new VTokNerit1C;
  } catch (...) {
    return nullptr;
  }
}
