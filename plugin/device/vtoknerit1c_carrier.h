// The carrier object: the token as a plain key carrier, for the type
// "в.тирк ЦВТ Неріт-1К (носій)". No hardware cryptography, extensions,
// journal or device information.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"
#include "containers/conversion/vtoknerit1c_pki.h"

struct TokenConnection;

// The capability word that GetApplication answers.
constexpr uint32_t kCarrierCapabilities = 0x1D;

class VTokNerit1CCarrier final : public IVXVTNerit1C, public VTokNerit1CPKI {
 public:
  VTokNerit1CCarrier();

  void Release() override;
  int EnumDevices(int index, char* name, uintptr_t reserved) override;
  // Writes the capability word and answers 0; nothing else is read or written.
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
  // Wipes the stored password; bit 0 of flags frees the memory.
  void* Destroy(uint32_t flags) override;

  bool opened() const { return opened_ != 0; }

 private:
  ~VTokNerit1CCarrier() = default;

  TokenConnection* connection_;
  char deviceName_[8];
  uint32_t opened_;
};

// A new carrier object, or nullptr when memory is exhausted.
IVXVTNerit1C* CreateVTokNerit1CCarrier();
