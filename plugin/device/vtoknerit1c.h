// The device object: the token as a cryptographic device, for the type
// "в.тирк ЦВТ Неріт-1К". The host owns it and ends it with Release.
#pragma once

#include <cstdint>
#include <memory>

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

  // ReadObject of a key container whose first private page cannot be read:
  // the container built from the token's key pairs, but only when the
  // token replied (a send failure, a lock timeout, memory or an internal
  // failure answer 5), so that a host never takes a built container for
  // its own and writes it back over it (key_container_build.cpp).
  int ReadUnreadableContainer(TokenStatus failed, uint8_t* buffer, uint32_t* length) override;
  // A container with one entry per key pair the token holds, each carrying
  // the pair's domain parameters and protected with the container
  // password, through the sibling library. 0 and its length (and, with a
  // buffer, its bytes); 5 no library, no key pair, a library step failed,
  // or longer than the host's 4,096 bytes; 0xFFFF memory or no container
  // object.
  int BuildKeyContainer(uint8_t* buffer, uint32_t* length);
  // The hardware-crypto object that the build reads the public keys with:
  // made over the current connection, never one made over an earlier one.
  // Throws std::bad_alloc.
  CSPHardwareImplementationVTokNerit1C* BuildHardware();

  CSPHardwareImplementationVTokNerit1C* hardware_;
  HRNGImplementationVTokNerit1C* randomGenerator_;
  VTokNerit1CAliasApplication* alias_;
  CSPHardwareImplementationVTokNerit1C* buildHardware_;
  std::weak_ptr<ConnectionCell> buildHardwareCell_;
};

// A new device object, or nullptr when memory is exhausted.
IVXVTNerit1C* CreateVTokNerit1C();
