// Small helpers shared by the Kupyna tests: an owned context and hashing of
// bit strings through the public calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "crypto/kupyna/kupyna.h"
#include "tests/kupyna/kupyna_model.h"

// Owns a hash context and takes it through one hash: set the size, feed bits, finish, read the
// value. The checks here are EXPECTs, so a failure is recorded but the helper still runs on and
// returns.
struct KupynaDeleter {
  void operator()(KupynaContext* context) const { KupynaFree(context); }
};
using KupynaPtr = std::unique_ptr<KupynaContext, KupynaDeleter>;

// In the middle of a hash this starts over, and bits fed earlier no longer count.
inline int SetHashBits(KupynaContext* context, uint32_t hashBits) {
  return KupynaSetParam(context, &hashBits, kKupynaParamHashBits);
}

inline KupynaPtr StartedContext(uint32_t hashBits) {
  KupynaPtr context(KupynaNew());
  EXPECT_NE(context, nullptr);
  EXPECT_EQ(SetHashBits(context.get(), hashBits), 1);
  return context;
}

// The 64-bit count goes in as low and high halves: 2^32 + 5 bits pass as 5 and 1.
inline int UpdateBits(KupynaContext* context, const Bits& bits) {
  return KupynaUpdate(bits.bytes.data(), static_cast<uint32_t>(bits.count),
                      static_cast<uint32_t>(bits.count >> 32), context);
}

// Finishes the hash and reads its value.
inline std::vector<uint8_t> FinalValue(KupynaContext* context) {
  uint32_t hashBits = 0;
  EXPECT_EQ(KupynaFinal(context), 1);
  EXPECT_EQ(KupynaGetParam(context, &hashBits, kKupynaParamHashBits), 1);
  // The size comes from the context, so 256 bits give a 32-byte buffer.
  std::vector<uint8_t> value(hashBits / 8);
  EXPECT_EQ(KupynaGetParam(context, value.data(), kKupynaParamValue), 1);
  return value;
}

inline std::vector<uint8_t> HashBits(uint32_t hashBits, const Bits& message) {
  KupynaPtr context = StartedContext(hashBits);
  EXPECT_EQ(UpdateBits(context.get(), message), 1);
  return FinalValue(context.get());
}
