// The cipher context: parameters, ECB over a run of blocks, and the MAC.
#include "crypto/gost/gost28147.h"

#include <cstring>

#include "common/byte_order.h"
#include "crypto/gost/gost28147_rounds.h"

namespace {

// The cipher's whole state lives in the caller's Gost28147Context. Setting the key and setting the
// table each leave a mark in status, in either order, and ECB and the MAC refuse to run until both
// marks are there. The MAC builds its result in macN1 and macN2 and marks it pending; reading it
// clears the halves and the mark, which makes the context ready for another MAC under the same
// key. Blocks are handled as two little-endian 32-bit halves, so results don't depend on the byte
// order of the machine.
constexpr uint32_t kReady = kGost28147KeySet | kGost28147TableSet;

bool IsReady(const Gost28147Context* context) {
  return context != nullptr && (context->status & kReady) == kReady;
}

using OneBlock = void (*)(uint32_t&, uint32_t&, const uint32_t*, const uint32_t (*)[256]);
using TwoBlocks = void (*)(uint32_t&, uint32_t&, const uint32_t*, uint32_t&, uint32_t&, const uint32_t*,
                          const uint32_t (*)[256]);

// count blocks in place, two at a time while two remain.
template <OneBlock Transform, TwoBlocks Transform2>
int RunEcb(void* blocks, uint32_t count, Gost28147Context* context) {
  // Null blocks with a count of 0 pass this check, and the call then answers 1 without touching
  // memory.
  if (!IsReady(context) || (blocks == nullptr && count != 0)) return 0;
  const uint32_t* k = context->keyWords;
  const uint32_t (*t)[256] = context->roundTables;
  uint8_t* p = static_cast<uint8_t*>(blocks);
  // With count = 5 this loop runs twice and takes blocks 0 to 3; p then stands at byte 32, where
  // the odd block below is found.
  for (uint32_t left = count / 2; left != 0; --left, p += 16) {
    uint32_t n1 = LoadLe32(p), n2 = LoadLe32(p + 4), m1 = LoadLe32(p + 8), m2 = LoadLe32(p + 12);
    Transform2(n1, n2, k, m1, m2, k, t);
    StoreLe32(p, n1);
    StoreLe32(p + 4, n2);
    StoreLe32(p + 8, m1);
    StoreLe32(p + 12, m2);
  }
  if (count % 2 != 0) {
    uint32_t n1 = LoadLe32(p), n2 = LoadLe32(p + 4);
    Transform(n1, n2, k, t);
    StoreLe32(p, n1);
    StoreLe32(p + 4, n2);
  }
  return 1;
}

}  // namespace

namespace {

struct RoundTables {
  uint32_t words[4][256];
};

// The standard table is set for every protected block and key of the token
// protocol: its expansion is made once and copied, the same bytes either way.
const RoundTables& StandardRoundTables() {
  // A local static is initialised once even when several threads arrive together, so no lock is
  // needed here.
  static const RoundTables tables = [] {
    RoundTables expanded;
    Gost28147ExpandSBox(DefaultDKE, expanded.words);
    return expanded;
  }();
  return tables;
}

void SetRoundTables(const uint8_t dke[64], uint32_t tables[4][256]) {
  if (std::memcmp(dke, DefaultDKE, sizeof(DefaultDKE)) == 0) {
    // The context gets its own 4096 bytes, so wiping it leaves the shared expansion intact.
    std::memcpy(tables, StandardRoundTables().words, sizeof(RoundTables::words));
  } else {
    Gost28147ExpandSBox(dke, tables);
  }
}

}  // namespace

int Gost28147SetParam(Gost28147Context* context, const void* value, uint32_t code) {
  if (context == nullptr || value == nullptr) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(value);
  switch (code) {
    case kGost28147ParamKey:
      for (unsigned i = 0; i < 8; ++i) context->keyWords[i] = LoadLe32(bytes + 4 * i);
      context->status |= kGost28147KeySet;
      return 1;
    case kGost28147ParamDke:
      SetRoundTables(bytes, context->roundTables);
      context->status |= kGost28147TableSet;
      return 1;
    default:
      return 0;
  }
}

int Gost28147GetParam(Gost28147Context* context, void* destination, uint32_t code) {
  if (context == nullptr || destination == nullptr) return 0;
  if (code != kGost28147ParamMac || (context->status & kGost28147MacPending) == 0) return 0;
  // Just the first half is handed out as the 32-bit MAC; macN2 served the chaining alone and is
  // dropped.
  StoreLe32(static_cast<uint8_t*>(destination), context->macN1);
  context->macN1 = 0;
  context->macN2 = 0;
  context->status &= ~static_cast<uint32_t>(kGost28147MacPending);
  return 1;
}

int Gost28147EncryptEcb(void* blocks, uint32_t count, Gost28147Context* context) {
  return RunEcb<Gost28147EncryptWords, Gost28147EncryptWords2>(blocks, count, context);
}

int Gost28147DecryptEcb(void* blocks, uint32_t count, Gost28147Context* context) {
  return RunEcb<Gost28147DecryptWords, Gost28147DecryptWords2>(blocks, count, context);
}

int Gost28147Mac(const void* data, uint32_t length, Gost28147Context* context) {
  if (!IsReady(context) || (data == nullptr && length != 0)) return 0;
  // A message can't be fed in pieces: the first call leaves its MAC pending, and a second is
  // refused until that is read.
  if (context->status & kGost28147MacPending) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t n1 = context->macN1, n2 = context->macN2;
  for (uint32_t left = length / 8; left != 0; --left, p += 8) {
    n1 ^= LoadLe32(p);
    n2 ^= LoadLe32(p + 4);
    Gost28147MacWords(n1, n2, context->keyWords, context->roundTables);
  }
  const uint32_t tail = length % 8;
  if (tail != 0) {
    // The last block completed with zero bytes: XOR just the bytes present.
    for (uint32_t i = 0; i < tail; ++i) {
      // With a tail of 6, bytes 0 to 3 go into n1 at shifts 0, 8, 16 and 24, and bytes 4 and 5
      // into n2 at shifts 0 and 8.
      const uint32_t byte = static_cast<uint32_t>(p[i]) << (8 * (i % 4));
      if (i < 4) n1 ^= byte; else n2 ^= byte;
    }
    Gost28147MacWords(n1, n2, context->keyWords, context->roundTables);
  }
  context->macN1 = n1;
  context->macN2 = n2;
  // The mark is set for length 0 too: no cycle has run, and the pending value is the state as it
  // stood.
  context->status |= kGost28147MacPending;
  return 1;
}
