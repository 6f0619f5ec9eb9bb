// CSPParameters's binary interface: one table pointer and a host pointer,
// the 28 operations in the table in their interface order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "containers/parameters/csp_parameters.h"

namespace {

static_assert(sizeof(CSPParameters) == 2 * sizeof(void*));

// The table slot of a virtual operation, from its member pointer as GCC
// lays it out on both targets: a word holding 1 + the slot's byte offset.
template <typename MemberPointer>
size_t SlotOf(MemberPointer operation) {
  static_assert(sizeof(MemberPointer) == 2 * sizeof(uintptr_t));
  uintptr_t words[2];
  std::memcpy(words, &operation, sizeof(words));
  EXPECT_EQ(words[0] & 1, 1u) << "not a virtual operation";
  return (words[0] - 1) / sizeof(void*);
}

TEST(CSPParametersLayout, OperationsStandInInterfaceOrder) {
  using P = CSPParameters;
  const std::vector<size_t> slots = {
      SlotOf(&P::ReadDKEText),          SlotOf(&P::ReadCurveText),         SlotOf(&P::ReadCurveTextEx),
      SlotOf(&P::GetStandardCurve),     SlotOf(&P::SetCryptoLibrary),      SlotOf(&P::ReadProtectedValue64),
      SlotOf(&P::ReadCheckedValue64),   SlotOf(&P::ReadCurveFile),         SlotOf(&P::ReadProtectedCurve),
      SlotOf(&P::WriteProtectedValue64), SlotOf(&P::WriteCheckedValue64),  SlotOf(&P::WriteCurveFile),
      SlotOf(&P::WriteProtectedCurve),  SlotOf(&P::GetStandardCurveInfo),  SlotOf(&P::FindStandardCurve),
      SlotOf(&P::GetStandardDKE),       SlotOf(&P::ReadDKEBinary),         SlotOf(&P::WriteDKEBinary),
      SlotOf(&P::WriteCurveDigestFile), SlotOf(&P::ReadSBoxSet),           SlotOf(&P::WriteSBoxSet),
      SlotOf(&P::WriteSBoxSetEx),       SlotOf(&P::ReadSBoxSetChecked),    SlotOf(&P::ReadSBoxSetCheckedEx),
      SlotOf(&P::IsStandardSBoxSet),    SlotOf(&P::IsStandardSBoxSetEx),   SlotOf(&P::ReadParameterBlob),
      SlotOf(&P::WriteParameterBlob),
  };
  std::vector<size_t> inOrder(28);
  std::iota(inOrder.begin(), inOrder.end(), size_t{0});
  EXPECT_EQ(slots, inOrder);
}

}  // namespace
