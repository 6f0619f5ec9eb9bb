#include "plugin/device/vtoknerit1c_carrier.h"

#include <new>

int VTokNerit1CCarrier::GetApplication(const char*, uint32_t* capabilities, void**) {
  if (capabilities != nullptr) *capabilities = kCarrierCapabilities;
  return VX_RESULT_OK;
}

IVXVTNerit1C* CreateVTokNerit1CCarrier() { return new (std::nothrow) VTokNerit1CCarrier; }
