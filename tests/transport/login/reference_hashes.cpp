#include "tests/transport/login/reference_hashes.h"

#include <cstring>

#include "crypto/gost/gost28147.h"
#include "crypto/gost/gost34311.h"
#include "crypto/kupyna/kupyna.h"

Value32 ReferenceHash(Suite suite, const uint8_t* data, size_t length) {
  Value32 out{};
  if (suite == Suite::kGost) {
    Gost34311Context context;
    std::memset(&context, 0, sizeof(context));
    const uint8_t start[32] = {};
    Gost34311SetParam(&context, DefaultDKE, kGost34311ParamDke);
    Gost34311SetParam(&context, start, kGost34311ParamHash);
    Gost34311Update(data, static_cast<uint32_t>(length), &context);
    Gost34311Final(&context);
    Gost34311GetParam(&context, out.data(), kGost34311ParamHash);
    return out;
  }
  KupynaContext* context = KupynaNew();
  const uint32_t bits = 256;
  KupynaSetParam(context, &bits, kKupynaParamHashBits);
  KupynaUpdate(data, static_cast<uint32_t>(8 * length), 0, context);
  KupynaFinal(context);
  KupynaGetParam(context, out.data(), kKupynaParamValue);
  KupynaFree(context);
  return out;
}

Value32 ReferenceChain(Suite suite, const std::string& password, unsigned count) {
  Value32 value = ReferenceHash(suite, password);
  for (unsigned i = 1; i < count; ++i) value = ReferenceHash(suite, value.data(), value.size());
  return value;
}
