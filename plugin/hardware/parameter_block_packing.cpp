#include "plugin/hardware/parameter_block_packing.h"

#include <cstddef>
#include <cstring>

#include "common/byte_order.h"

namespace {

// A block number is the first 18 of a record number's 19 words.
constexpr uint32_t kBlockNumberWords = kCurveNumberSize / 4;
static_assert(kCurveNumberSize % 4 == 0);
static_assert(kBlockNumberWords < VX_CURVE_WORDS);
static_assert(sizeof(CurveParameters::b) == 76 && sizeof(CurveBasePoint::p) == 76 &&
              sizeof(CurveBasePoint::n) == 76);

void WordsToBytes(const uint32_t* words, uint8_t* bytes) {
  for (uint32_t i = 0; i < kBlockNumberWords; ++i) StoreLe32(bytes + 4 * i, words[i]);
}

void BytesToWords(const uint8_t* bytes, uint32_t* words) {
  for (uint32_t i = 0; i < kBlockNumberWords; ++i) words[i] = LoadLe32(bytes + 4 * i);
}

bool CurveFieldsEqual(const ParameterBlock& a, const ParameterBlock& b) {
  return a.m == b.m && a.k1 == b.k1 && a.k2 == b.k2 && a.k3 == b.k3 && a.A == b.A &&
         a.cofactor == b.cofactor && std::memcmp(a.B, b.B, kCurveNumberSize) == 0;
}

bool PointFieldsEqual(const ParameterBlock& a, const ParameterBlock& b) {
  return std::memcmp(a.n, b.n, kCurveNumberSize) == 0 &&
         std::memcmp(a.P, b.P, kCurveNumberSize) == 0;
}

}  // namespace

ParameterBlock PackParameterBlock(const CurveParameters* curve, const CurveBasePoint* point) {
  ParameterBlock block;
  std::memset(&block, 0, sizeof block);
  if (curve != nullptr) {
    block.m = curve->m;
    block.k1 = curve->k1;
    block.k2 = curve->k2;
    block.k3 = curve->k3;
    block.A = curve->a;
    block.cofactor = curve->cofactor;
    WordsToBytes(curve->b, block.B);
  }
  if (point != nullptr) {
    WordsToBytes(point->n, block.n);
    WordsToBytes(point->p, block.P);
  }
  return block;
}

bool ParameterBlockEquals(const CurveParameters* curve, const CurveBasePoint* point,
                          const ParameterBlock& block) {
  const ParameterBlock packed = PackParameterBlock(curve, point);
  if (curve != nullptr && !CurveFieldsEqual(packed, block)) return false;
  if (point != nullptr && !PointFieldsEqual(packed, block)) return false;
  return true;
}

void UnpackParameterBlock(const ParameterBlock& block, CurveParameters* curve,
                          CurveBasePoint* point) {
  if (curve != nullptr) {
    std::memset(curve, 0, sizeof *curve);
    curve->m = block.m;
    curve->k1 = block.k1;
    curve->k2 = block.k2;
    curve->k3 = block.k3;
    curve->a = block.A;
    curve->cofactor = block.cofactor;
    BytesToWords(block.B, curve->b);
  }
  if (point != nullptr) {
    std::memset(point, 0, sizeof *point);
    BytesToWords(block.n, point->n);
    BytesToWords(block.P, point->p);
  }
}
