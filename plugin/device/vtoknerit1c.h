// The device object: the token as a cryptographic device, for the type
// "в.тирк ЦВТ Неріт-1К". The host owns it and ends it with Release.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"
#include "plugin/device/alias_application.h"
#include "plugin/hardware/hardware_objects.h"
#include "containers/conversion/vtoknerit1c_pki.h"

struct TokenConnection;

// The capability word that GetApplication answers.
constexpr uint32_t kDeviceCapabilities = 0x151D;

class VTokNerit1C final : public IVXVTNerit1C,
                          public IVXDeviceInfoApplication,
                          public VTokNerit1CPKI {
 public:
  // Throws std::bad_alloc when the alias object cannot be made.
  VTokNerit1C();

  // IVXVTNerit1C
  void Release() override;
  int EnumDevices(int index, char* name, uintptr_t reserved) override;
  int GetApplication(const char* extension, uint32_t* capabilities, void** references) override;
  int Open(const char* name, const char* password, uint32_t flags) override;
  int Close(const char* name, uintptr_t reserved) override;
  int ChangePassword(const char* name, const char* newPassword, uintptr_t reserved) override;
  int EraseStorage(const char* name, uintptr_t reserved) override;
  int GetStoredKeyType(const char* name, uint32_t flag, uint32_t* type,
                       uintptr_t reserved) override;
  int ReadObject(const char* name, uint32_t objectType, uint8_t* buffer, uint32_t* length,
                 uintptr_t extra) override;
  int WriteObject(const char* name, uint32_t objectType, const uint8_t* data, uint32_t length,
                  uintptr_t reserved) override;
  int DeviceReserved1(uintptr_t, uintptr_t, uintptr_t) override;
  int GetJournalRecord(const char* name, uint32_t index, uint32_t* value, char* operationText,
                       char* detailText, char* resultText, uintptr_t reserved) override;
  int GetInfo(const char* name, uint32_t* infoByte, uint32_t* version, uint32_t* infoWord,
              uint32_t* passwordFlag1, uint32_t* passwordFlag2, uint32_t* triesLeft,
              uint32_t* maximumTries, uintptr_t reserved) override;
  int DeviceReserved2(uintptr_t, uintptr_t, uintptr_t) override;
  int GetDeviceInfoByte(const char* name, uint32_t* value) override;
  int DeviceReserved3(uintptr_t, uintptr_t) override;
  int DeviceReserved4(uintptr_t, uintptr_t) override;
  // Releases the alias object and wipes the stored password; neither closes
  // the connection nor releases the hardware-crypto and random-number
  // objects. Bit 0 of flags frees the memory.
  void* Destroy(uint32_t flags) override;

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

  TokenConnection* connection() const { return connection_; }
  bool opened() const { return opened_ != 0; }

 private:
  ~VTokNerit1C();

  TokenConnection* connection_;
  char deviceName_[8];
  uint32_t opened_;
  CSPHardwareImplementationVTokNerit1C* hardware_;
  HRNGImplementationVTokNerit1C* randomGenerator_;
  VTokNerit1CAliasApplication* alias_;
};

// A new device object, or nullptr when memory is exhausted.
IVXVTNerit1C* CreateVTokNerit1C();
