// The host's binary interface: each interface is one table pointer, and its
// operations sit in the table in the order the host calls them by.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "include/vtoknerit1c.h"

namespace {

static_assert(sizeof(IVXVTNerit1C) == sizeof(void*));
static_assert(sizeof(ICSPHardware) == sizeof(void*));
static_assert(sizeof(ICSPHardwareRNG) == sizeof(void*));
static_assert(sizeof(IVXDeviceInfoApplication) == sizeof(void*));
static_assert(sizeof(IVXAliasApplication) == sizeof(void*));

// The table slot of a virtual operation, from its member pointer as GCC
// lays it out on both targets: a word holding 1 + the slot's byte offset.
template <typename MemberPointer>
size_t Slot(MemberPointer operation) {
  static_assert(sizeof(MemberPointer) == 2 * sizeof(uintptr_t));
  uintptr_t words[2];
  std::memcpy(words, &operation, sizeof(words));
  EXPECT_EQ(words[0] & 1, 1u) << "not a virtual operation";
  return (words[0] - 1) / sizeof(void*);
}

std::vector<size_t> InOrder(size_t count) {
  std::vector<size_t> slots(count);
  std::iota(slots.begin(), slots.end(), size_t{0});
  return slots;
}

TEST(InterfaceLayout, KeyMediaObject) {
  using I = IVXVTNerit1C;
  const std::vector<size_t> slots = {
      Slot(&I::Release),          Slot(&I::EnumDevices),      Slot(&I::GetApplication),
      Slot(&I::Open),             Slot(&I::Close),            Slot(&I::ChangePassword),
      Slot(&I::EraseStorage),     Slot(&I::GetStoredKeyType), Slot(&I::ReadObject),
      Slot(&I::WriteObject),      Slot(&I::DeviceReserved1),  Slot(&I::GetJournalRecord),
      Slot(&I::GetInfo),          Slot(&I::DeviceReserved2),  Slot(&I::GetDeviceInfoByte),
      Slot(&I::DeviceReserved3),  Slot(&I::DeviceReserved4),  Slot(&I::Destroy),
  };
  EXPECT_EQ(slots, InOrder(18));
}

TEST(InterfaceLayout, HardwareCrypto) {
  using I = ICSPHardware;
  const std::vector<size_t> slots = {
      Slot(&I::CreateSigningKeyPair),    Slot(&I::CreateAgreementKeyPair),
      Slot(&I::SignHash),                Slot(&I::WrapKey),
      Slot(&I::UnwrapKey),               Slot(&I::MatchSigningPublicKey),
      Slot(&I::MatchAgreementPublicKey), Slot(&I::LoadDKE),
      Slot(&I::GetOrCreateStoredKey),    Slot(&I::ExportWrappedKey),
      Slot(&I::ImportWrappedKey),        Slot(&I::HardwareReserved1),
      Slot(&I::HardwareReserved2),       Slot(&I::HardwareReserved3),
      Slot(&I::HardwareReserved4),       Slot(&I::HardwareReserved5),
      Slot(&I::HardwareReserved6),       Slot(&I::HardwareReserved7),
      Slot(&I::HardwareReserved8),       Slot(&I::HardwareReserved9),
      Slot(&I::GetSignaturePublicKey),   Slot(&I::GetKeyAgreementPublicKey),
      Slot(&I::HardwareReserved10),      Slot(&I::SignHashEx),
      Slot(&I::ExportWrappedKeyWide),    Slot(&I::ImportWrappedKeyWide),
  };
  EXPECT_EQ(slots, InOrder(26));
}

TEST(InterfaceLayout, Extensions) {
  EXPECT_EQ(Slot(&ICSPHardwareRNG::GenerateRandom), 0u);
  using Info = IVXDeviceInfoApplication;
  const std::vector<size_t> info = {
      Slot(&Info::GetInterfaceVersion), Slot(&Info::InfoReserved1),
      Slot(&Info::InfoReserved2),       Slot(&Info::GetPasswordTries),
      Slot(&Info::GetPasswordFlags),    Slot(&Info::InfoReserved3),
  };
  EXPECT_EQ(info, InOrder(6));
  const std::vector<size_t> alias = {Slot(&IVXAliasApplication::GetInterfaceVersion),
                                     Slot(&IVXAliasApplication::GetAlias)};
  EXPECT_EQ(alias, InOrder(2));
}

}  // namespace
