// The primitives' setters and getters driven with values of the fuzzer's
// choosing, the Kalyna context image included: a refused value changes
// nothing, an accepted one never leads a later call outside the context.
// Each step of the input is a code byte, a primitive byte and the value.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/gost/gost28147.h"
#include "crypto/gost/gost34311.h"
#include "crypto/kalyna/kalyna.h"
#include "crypto/kalyna/kalyna_context.h"
#include "crypto/kupyna/kupyna.h"

namespace {

// A value buffer larger than any value the setters read (the Kalyna image).
constexpr size_t kValueCapacity = sizeof(KalynaContext) + 64;

void Exercise(KalynaContext* kalyna, KupynaContext* kupyna, Gost28147Context* gost,
              Gost34311Context* hash, uint8_t primitive, uint8_t code, uint8_t* value) {
  uint8_t block[64] = {};
  switch (primitive % 8) {
    case 0: KalynaSetParam(kalyna, value, code % 16); break;
    case 1: KalynaGetParam(kalyna, value, code % 16); break;
    case 2:
      KalynaEncryptEcb(block, 1, kalyna);
      KalynaMac(block, code, kalyna);
      break;
    case 3: KupynaSetParam(kupyna, value, code % 8); break;
    case 4:
      KupynaUpdate(block, code, 0, kupyna);
      KupynaFinal(kupyna);
      KupynaGetParam(kupyna, value, code % 8);
      break;
    case 5: Gost28147SetParam(gost, value, code % 8); break;
    case 6:
      Gost28147EncryptEcb(block, 8, gost);
      Gost28147GetParam(gost, value, code % 8);
      break;
    case 7:
      Gost34311SetParam(hash, value, code % 8);
      Gost34311Update(block, code % 64, hash);
      Gost34311Final(hash);
      Gost34311GetParam(hash, value, code % 8);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KalynaContext* kalyna = KalynaNew();
  KupynaContext* kupyna = KupynaNew();
  Gost28147Context gost = {};
  Gost34311Context hash = {};
  static uint8_t value[kValueCapacity];
  while (kalyna != nullptr && kupyna != nullptr && size >= 2) {
    const uint8_t primitive = data[0];
    const uint8_t code = data[1];
    data += 2;
    size -= 2;
    // The rest of the input fills the value; the buffer is always whole.
    std::memset(value, 0, sizeof value);
    const size_t taken = size < sizeof value ? size : sizeof value;
    std::memcpy(value, data, taken);
    const size_t step = taken < 64 ? taken : 64;
    data += step;
    size -= step;
    Exercise(kalyna, kupyna, &gost, &hash, primitive, code, value);
  }
  KalynaFree(kalyna);
  KupynaFree(kupyna);
  return 0;
}
