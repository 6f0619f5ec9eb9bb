// The device object: the token as a cryptographic device, for the type
// "в.тирк ЦВТ Неріт-1К". The host owns it and ends it with Release.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"
#include "plugin/device/alias_application.h"
#include "plugin/device/key_media_object.h"
#include "plugin/hardware/hardware_objects.h"

// The capability word that GetApplication answers.
constexpr uint32_t kDeviceCapabilities = 0x151D;

class VTokNerit1C final : public KeyMediaObject, public IVXDeviceInfoApplication {
 public:
  // Throws std::bad_alloc when the alias object cannot be made.
  VTokNerit1C();

  // IVXVTNerit1C, where the device differs from the carrier.
  int GetApplication(const char* extension, uint32_t* capabilities, void** references) override;
  int GetJournalRecord(const char* name, uint32_t index, uint32_t* value, char* operationText,
                       char* detailText, char* resultText, uintptr_t reserved) override;
  int GetInfo(const char* name, uint32_t* infoByte, uint32_t* version, uint32_t* infoWord,
              uint32_t* passwordFlag1, uint32_t* passwordFlag2, uint32_t* triesLeft,
              uint32_t* maximumTries, uintptr_t reserved) override;
  int GetDeviceInfoByte(const char* name, uint32_t* value) override;

  // IVXDeviceInfoApplication
  int GetInterfaceVersion() override;
  int InfoReserved1(uintptr_t, uintptr_t) override;
  int InfoReserved2(uintptr_t, uintptr_t) override;
  int GetPasswordTries(const char* name, uint32_t* triesLeft, uint32_t* maximum) override;
  int GetPasswordFlags(const char* name, uint32_t* flag) override;
  int InfoReserved3(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override;

  // The random-number object over the current connection, made on first
  // use. Throws std::bad_alloc.
  HRNGImplementationVTokNerit1C* GetRandomGenerator();

 private:
  // Releases the alias object; the stored password is wiped by its own
  // base. Neither closes the connection nor releases the hardware-crypto and
  // random-number objects.
  ~VTokNerit1C() override;

  CSPHardwareImplementationVTokNerit1C* hardware_;
  HRNGImplementationVTokNerit1C* randomGenerator_;
  VTokNerit1CAliasApplication* alias_;
};

// A new device object, or nullptr when memory is exhausted.
IVXVTNerit1C* CreateVTokNerit1C();
