// The carrier object: the token as a plain key carrier, for the type
// "в.тирк ЦВТ Неріт-1К (носій)". No hardware cryptography, extensions,
// journal or device information; it neither asks a token for its readiness
// nor recovers a failed step (every token failure answers 5 at once), never
// builds a key container from the token's keys and never looks for one at
// the older place, page 32.
#pragma once

#include <cstdint>

#include "plugin/device/key_media_object.h"

// The capability word that GetApplication answers.
constexpr uint32_t kCarrierCapabilities = 0x1D;

class VTokNerit1CCarrier final : public KeyMediaObject {
 public:
  VTokNerit1CCarrier() = default;

  // Writes the capability word and answers 0; nothing else is read or written.
  int GetApplication(const char* extension, uint32_t* capabilities, void** references) override;
  // Only whether the token answers: the first private page is read once
  // (not repeated) and its header not looked at, so the type is never
  // written. 1 the page was read (and with a nonzero flag, before any
  // exchange); 5 it could not be; 7 another name; 0xFFFF not opened.
  int GetStoredKeyType(const char* name, uint32_t flag, uint32_t* type,
                       uintptr_t reserved) override;

 protected:
  TokenStatus CheckReadiness(TokenConnection*) override { return kStatusSuccess; }
  TokenStatus RecoverForRepeat(TokenConnection*, TokenStatus failed) override { return failed; }
  bool SeeksOlderContainerPlace() const override { return false; }

 private:
  // The stored password is wiped by its own base.
  ~VTokNerit1CCarrier() override = default;
};

// A new carrier object, or nullptr when memory is exhausted.
IVXVTNerit1C* CreateVTokNerit1CCarrier();
