// The alias extension: the object identifier of the device model.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"

// "1.3.6.1.4.1.61837.1.1.8.22"
extern const char kDeviceModelAlias[];
constexpr uint32_t kDeviceModelAliasLength = 26;

class VTokNerit1CAliasApplication final : public IVXAliasApplication {
 public:
  // Constant 2.
  int GetInterfaceVersion() override;
  // length := 26 when asked; the alias with its terminating zero into the
  // buffer when given. Always 1.
  int GetAlias(char* buffer, uint32_t* length) override;
};
