/*
 * Converts the two curve records to and from their fixed little-endian file form, word by word, so
 * the result depends on neither the machine's byte order nor the struct layout. The helpers return
 * the position after the last word, which lets each record function chain its fields in file
 * order. Store and load must keep the same order, since the bytes carry no tags or lengths.
 */
#include "containers/files/record_bytes.h"

#include "common/byte_order.h"

namespace {

uint8_t* StoreWords(const uint32_t* words, int count, uint8_t* bytes) {
  for (int i = 0; i < count; ++i, bytes += 4) StoreLe32(bytes, words[i]);
  return bytes;
}

const uint8_t* LoadWords(const uint8_t* bytes, int count, uint32_t* words) {
  for (int i = 0; i < count; ++i, bytes += 4) words[i] = LoadLe32(bytes);
  return bytes;
}

}  // namespace

// Writes 100 bytes, which the caller must provide: with 19 words in b, a takes bytes 0 to 3, b 4
// to 79 and the five tail words 80 to 99.
void StoreCurveParameters(const CurveParameters& curve, uint8_t* bytes) {
  bytes = StoreWords(&curve.a, 1, bytes);
  bytes = StoreWords(curve.b, VX_CURVE_WORDS, bytes);
  const uint32_t tail[] = {curve.m, curve.k1, curve.k2, curve.k3, curve.cofactor};
  StoreWords(tail, 5, bytes);
}

void LoadCurveParameters(const uint8_t* bytes, CurveParameters* curve) {
  bytes = LoadWords(bytes, 1, &curve->a);
  bytes = LoadWords(bytes, VX_CURVE_WORDS, curve->b);
  uint32_t tail[5];
  LoadWords(bytes, 5, tail);
  curve->m = tail[0];
  curve->k1 = tail[1];
  curve->k2 = tail[2];
  curve->k3 = tail[3];
  curve->cofactor = tail[4];
}

// Writes 156 bytes: p at 0, n at 76 and nBits at 152.
void StoreCurveBasePoint(const CurveBasePoint& point, uint8_t* bytes) {
  bytes = StoreWords(point.p, VX_CURVE_WORDS, bytes);
  bytes = StoreWords(point.n, VX_CURVE_WORDS, bytes);
  StoreWords(&point.nBits, 1, bytes);
}

void LoadCurveBasePoint(const uint8_t* bytes, CurveBasePoint* point) {
  bytes = LoadWords(bytes, VX_CURVE_WORDS, point->p);
  bytes = LoadWords(bytes, VX_CURVE_WORDS, point->n);
  LoadWords(bytes, 1, &point->nBits);
}
