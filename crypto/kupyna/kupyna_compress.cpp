/*
 * Instantiates the force-inlined compression template once per state size, so that a context can
 * hold either as a function pointer.
 */
#include "crypto/kupyna/kupyna_compress.h"

#include "crypto/kupyna/kupyna_rounds.h"

void KupynaCompress512(const uint64_t tables[8][256], const uint8_t* block, uint64_t* state) {
  kupyna_detail::Compress<8>(tables, block, state);
}

void KupynaCompress1024(const uint64_t tables[8][256], const uint8_t* block, uint64_t* state) {
  kupyna_detail::Compress<16>(tables, block, state);
}
