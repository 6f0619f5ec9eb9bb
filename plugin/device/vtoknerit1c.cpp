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
      alias_(new VTokNerit1CAliasApplication),
      buildHardware_(nullptr) {}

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

int VTokNerit1C::GetInterfaceVersion() { return 6; }
int VTokNerit1C::InfoReserved1(uintptr_t, uintptr_t) { return VX_RESULT_NOT_SUPPORTED; }
int VTokNerit1C::InfoReserved2(uintptr_t, uintptr_t) { return VX_RESULT_NOT_SUPPORTED; }
int VTokNerit1C::InfoReserved3(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return VX_RESULT_NOT_SUPPORTED;
}

IVXVTNerit1C* CreateVTokNerit1C() {
  try {
    return new VTokNerit1C;
  } catch (...) {
    return nullptr;
  }
}
