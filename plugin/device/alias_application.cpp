#include "plugin/device/alias_application.h"

#include <cstring>

const char kDeviceModelAlias[] = "1.3.6.1.4.1.61837.1.1.8.22";
static_assert(sizeof(kDeviceModelAlias) == kDeviceModelAliasLength + 1);
static_assert(sizeof(kDeviceModelAlias) == VX_ALIAS_BUFFER_SIZE);

int VTokNerit1CAliasApplication::GetInterfaceVersion() { return 2; }

int VTokNerit1CAliasApplication::GetAlias(char* buffer, uint32_t* length) {
  if (length != nullptr) *length = kDeviceModelAliasLength;
  if (buffer != nullptr) std::memcpy(buffer, kDeviceModelAlias, sizeof(kDeviceModelAlias));
  return 1;
}
