#include "plugin/device/vtoknerit1c_carrier.h"

#include <new>

#include "transport/protocol/memory_layout.h"

int VTokNerit1CCarrier::GetApplication(const char*, uint32_t* capabilities, void**) {
  if (capabilities != nullptr) *capabilities = kCarrierCapabilities;
  return VX_RESULT_OK;
}

int VTokNerit1CCarrier::GetStoredKeyType(const char* name, uint32_t flag, uint32_t*, uintptr_t) {
  const int refused = CheckOpenedName(name);
  if (refused != VX_RESULT_OK) return refused;
  if (flag != 0) return VX_RESULT_NOT_FOUND;
  StoredObjectHeader header;
  if (ReadStoredObjectHeader(connection_, ContainerFirstPage(connection_->version), nullptr,
                             &header) != kStatusSuccess) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  return VX_RESULT_NOT_FOUND;
}

IVXVTNerit1C* CreateVTokNerit1CCarrier() { return new (std::nothrow) VTokNerit1CCarrier; }
