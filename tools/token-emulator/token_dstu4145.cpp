#include "tools/token-emulator/token_dstu4145.h"

#if defined(VX_EMULATOR_DSTU4145)

#include <openssl/bn.h>
#include <openssl/ec.h>

#include "tools/token-emulator/token_curves.h"

namespace token_emulator {
namespace {

// One curve with its scratch space; every BIGNUM it hands out lives in ctx.
class Curve {
 public:
  explicit Curve(size_t index) {
    const CurveRecord* found = TokenCurve(index);
    if (found == nullptr || ctx_ == nullptr) return;
    const CurveRecord& record = *found;
    m_ = record.m;
    int exponents[6] = {record.m};
    size_t k = 1;
    for (int e : record.middle) {
      if (e != 0) exponents[k++] = e;
    }
    exponents[k++] = 0;
    exponents[k] = -1;
    BN_CTX_start(ctx_);
    p_ = BN_CTX_get(ctx_);
    a_ = BN_CTX_get(ctx_);
    b_ = BN_CTX_get(ctx_);
    n_ = BN_CTX_get(ctx_);
    BIGNUM* x = BN_CTX_get(ctx_);
    BIGNUM* y = BN_CTX_get(ctx_);
    if (y == nullptr || BN_GF2m_arr2poly(exponents, p_) != 1 || BN_set_word(a_, record.a) != 1 ||
        BN_hex2bn(&b_, record.b) == 0 || BN_hex2bn(&n_, record.n) == 0 ||
        BN_hex2bn(&x, record.x) == 0 || (record.y != nullptr && BN_hex2bn(&y, record.y) == 0)) {
      return;
    }
    group_ = EC_GROUP_new_curve_GF2m(p_, a_, b_, ctx_);
    if (group_ == nullptr) return;
    if (record.y == nullptr) {
      // The record gives the base point in compressed form only.
      uint8_t compressed[kDstuPublicKeySize];
      if (BN_bn2lebinpad(x, compressed, kDstuPublicKeySize) != static_cast<int>(kDstuPublicKeySize)) {
        return;
      }
      base_ = Decompress(compressed);
    } else {
      base_ = EC_POINT_new(group_);
      if (base_ != nullptr && EC_POINT_set_affine_coordinates(group_, base_, x, y, ctx_) != 1) return;
    }
    // The cofactor is left for OpenSSL to work out from n and the field.
    ok_ = base_ != nullptr && EC_GROUP_set_generator(group_, base_, n_, nullptr) == 1;
  }
  ~Curve() {
    EC_POINT_free(base_);
    EC_GROUP_free(group_);
    if (p_ != nullptr) BN_CTX_end(ctx_);
    BN_CTX_free(ctx_);
  }
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;

  bool ok() const { return ok_; }
  BN_CTX* ctx() { return ctx_; }
  BIGNUM* Scratch() { return BN_CTX_get(ctx_); }
  const BIGNUM* n() const { return n_; }
  const EC_GROUP* group() const { return group_; }
  const EC_POINT* base() const { return base_; }

  BIGNUM* FromLittleEndian(const uint8_t* bytes, size_t size) {
    BIGNUM* value = Scratch();
    return value != nullptr && BN_lebin2bn(bytes, static_cast<int>(size), value) != nullptr
               ? value
               : nullptr;
  }

  // A private key in range, or nullptr.
  BIGNUM* PrivateKey(const uint8_t* bytes, size_t size) {
    if (size > kDstuScalarSize) return nullptr;
    BIGNUM* d = FromLittleEndian(bytes, size);
    if (d == nullptr || BN_is_zero(d) || BN_cmp(d, n_) >= 0) return nullptr;
    return d;
  }

  // The field element of a hash.
  BIGNUM* HashElement(const uint8_t* hash) {
    BIGNUM* h = FromLittleEndian(hash, kDstuHashSize);
    if (h == nullptr) return nullptr;
    if (BN_num_bits(h) > m_) BN_mask_bits(h, m_);
    if (BN_is_zero(h) && BN_one(h) != 1) return nullptr;
    return h;
  }

  // Tr(v) = v + v^2 + ... + v^(2^(m-1)): 0 or 1.
  int Trace(const BIGNUM* v) {
    BIGNUM* power = Scratch();
    BIGNUM* sum = Scratch();
    if (sum == nullptr || BN_copy(power, v) == nullptr || BN_copy(sum, v) == nullptr) return -1;
    for (int i = 1; i < m_; ++i) {
      if (BN_GF2m_mod_sqr(power, power, p_, ctx_) != 1 || BN_GF2m_add(sum, sum, power) != 1) {
        return -1;
      }
    }
    return BN_is_one(sum) ? 1 : 0;
  }

  bool Compress(const EC_POINT* point, uint8_t out[kDstuPublicKeySize]) {
    BIGNUM* x = Scratch();
    BIGNUM* y = Scratch();
    BIGNUM* z = Scratch();
    if (z == nullptr || EC_POINT_get_affine_coordinates(group_, point, x, y, ctx_) != 1) {
      return false;
    }
    if (!BN_is_zero(x)) {
      if (BN_GF2m_mod_div(z, y, x, p_, ctx_) != 1) return false;
      const int trace = Trace(z);
      if (trace < 0 || (trace == 1 ? BN_set_bit(x, 0) : BN_clear_bit(x, 0)) != 1) return false;
    }
    return BN_bn2lebinpad(x, out, kDstuPublicKeySize) == static_cast<int>(kDstuPublicKeySize);
  }

  // The point of a compressed form, or nullptr (not on the curve).
  EC_POINT* Decompress(const uint8_t in[kDstuPublicKeySize]) {
    BIGNUM* x = FromLittleEndian(in, kDstuPublicKeySize);
    BIGNUM* y = Scratch();
    BIGNUM* w = Scratch();
    if (w == nullptr || BN_num_bits(x) > m_) return nullptr;
    const bool bit = BN_is_bit_set(x, 0) != 0;
    if (BN_clear_bit(x, 0) != 1) return nullptr;
    const int trace = Trace(x);
    if (trace < 0) return nullptr;
    if (trace != static_cast<int>(BN_get_word(a_)) && BN_set_bit(x, 0) != 1) return nullptr;
    if (BN_is_zero(x)) {
      // y = sqrt(b) = b^(2^(m-1)).
      if (BN_copy(y, b_) == nullptr) return nullptr;
      for (int i = 1; i < m_; ++i) {
        if (BN_GF2m_mod_sqr(y, y, p_, ctx_) != 1) return nullptr;
      }
    } else {
      // y = z x, where z^2 + z = x + a + b / x^2 and the trace of z is the
      // stored bit (z + 1 has the other trace, m being odd).
      if (BN_GF2m_mod_sqr(w, x, p_, ctx_) != 1 || BN_GF2m_mod_div(w, b_, w, p_, ctx_) != 1 ||
          BN_GF2m_add(w, w, x) != 1 || BN_GF2m_add(w, w, a_) != 1 ||
          BN_GF2m_mod_solve_quad(y, w, p_, ctx_) != 1) {
        return nullptr;
      }
      const int trace = Trace(y);
      if (trace < 0 || ((trace == 1) != bit && BN_GF2m_add(y, y, BN_value_one()) != 1)) return nullptr;
      if (BN_GF2m_mod_mul(y, y, x, p_, ctx_) != 1) return nullptr;
    }
    EC_POINT* point = EC_POINT_new(group_);
    if (point == nullptr || EC_POINT_set_affine_coordinates(group_, point, x, y, ctx_) != 1) {
      EC_POINT_free(point);
      return nullptr;
    }
    return point;
  }

  // The x coordinate of a point as a field element, or nullptr at infinity.
  BIGNUM* X(const EC_POINT* point) {
    BIGNUM* x = Scratch();
    if (x == nullptr || EC_POINT_is_at_infinity(group_, point) ||
        EC_POINT_get_affine_coordinates(group_, point, x, nullptr, ctx_) != 1) {
      return nullptr;
    }
    return x;
  }

  // r: the field product h * x cut to one bit less than n has.
  bool SignatureR(const BIGNUM* h, const BIGNUM* x, BIGNUM* r) {
    if (BN_GF2m_mod_mul(r, h, x, p_, ctx_) != 1) return false;
    const int bits = BN_num_bits(n_) - 1;
    if (BN_num_bits(r) > bits) BN_mask_bits(r, bits);
    return true;
  }

 private:
  BN_CTX* ctx_ = BN_CTX_new();
  BIGNUM* p_ = nullptr;
  BIGNUM* a_ = nullptr;
  BIGNUM* b_ = nullptr;
  BIGNUM* n_ = nullptr;
  EC_GROUP* group_ = nullptr;
  EC_POINT* base_ = nullptr;
  int m_ = 0;
  bool ok_ = false;
};

struct PointHolder {
  explicit PointHolder(EC_POINT* p) : point(p) {}
  ~PointHolder() { EC_POINT_clear_free(point); }
  EC_POINT* point;
};

}  // namespace

bool Dstu4145Available() { return true; }

bool Dstu4145PublicKey(size_t curve, const uint8_t* privateKey, size_t privateSize,
                       uint8_t publicKey[kDstuPublicKeySize]) {
  Curve c(curve);
  if (!c.ok()) return false;
  const BIGNUM* d = c.PrivateKey(privateKey, privateSize);
  PointHolder q(EC_POINT_new(c.group()));
  return d != nullptr && q.point != nullptr &&
         EC_POINT_mul(c.group(), q.point, d, nullptr, nullptr, c.ctx()) == 1 &&
         EC_POINT_invert(c.group(), q.point, c.ctx()) == 1 && c.Compress(q.point, publicKey);
}

bool Dstu4145NewPrivateKey(size_t curve, uint8_t privateKey[kDstuScalarSize]) {
  Curve c(curve);
  if (!c.ok()) return false;
  BIGNUM* d = c.Scratch();
  if (d == nullptr) return false;
  bool ok = false;
  for (int attempt = 0; attempt < 64 && !ok; ++attempt) {
    ok = BN_priv_rand_range(d, c.n()) == 1 && !BN_is_zero(d);
  }
  ok = ok && BN_bn2lebinpad(d, privateKey, kDstuScalarSize) == static_cast<int>(kDstuScalarSize);
  BN_clear(d);
  return ok;
}

bool Dstu4145CompressedBase(size_t curve, uint8_t base[kDstuPublicKeySize]) {
  Curve c(curve);
  return c.ok() && c.Compress(c.base(), base);
}

bool Dstu4145Sign(size_t curve, const uint8_t* privateKey, size_t privateSize,
                  const uint8_t hash[kDstuHashSize], uint8_t signature[kDstuSignatureSize]) {
  Curve c(curve);
  if (!c.ok()) return false;
  const BIGNUM* d = c.PrivateKey(privateKey, privateSize);
  const BIGNUM* h = c.HashElement(hash);
  BIGNUM* e = c.Scratch();
  BIGNUM* r = c.Scratch();
  BIGNUM* s = c.Scratch();
  PointHolder point(EC_POINT_new(c.group()));
  if (d == nullptr || h == nullptr || s == nullptr || point.point == nullptr) return false;
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (BN_priv_rand_range(e, c.n()) != 1 || BN_is_zero(e)) continue;
    if (EC_POINT_mul(c.group(), point.point, e, nullptr, nullptr, c.ctx()) != 1) break;
    const BIGNUM* x = c.X(point.point);
    if (x == nullptr || BN_is_zero(x)) continue;
    if (!c.SignatureR(h, x, r)) break;
    if (BN_is_zero(r)) continue;
    // s = e + d r mod n
    if (BN_mod_mul(s, d, r, c.n(), c.ctx()) != 1 || BN_mod_add(s, s, e, c.n(), c.ctx()) != 1) {
      break;
    }
    if (BN_is_zero(s)) continue;
    const bool ok = BN_bn2lebinpad(r, signature, kDstuScalarSize) == kDstuScalarSize &&
                    BN_bn2lebinpad(s, signature + kDstuScalarSize, kDstuScalarSize) ==
                        kDstuScalarSize;
    BN_clear(e);
    return ok;
  }
  BN_clear(e);
  return false;
}

bool Dstu4145Verify(size_t curve, const uint8_t publicKey[kDstuPublicKeySize],
                    const uint8_t hash[kDstuHashSize], const uint8_t signature[kDstuSignatureSize]) {
  Curve c(curve);
  if (!c.ok()) return false;
  PointHolder q(c.Decompress(publicKey));
  const BIGNUM* h = c.HashElement(hash);
  const BIGNUM* r = c.FromLittleEndian(signature, kDstuScalarSize);
  const BIGNUM* s = c.FromLittleEndian(signature + kDstuScalarSize, kDstuScalarSize);
  BIGNUM* check = c.Scratch();
  PointHolder point(EC_POINT_new(c.group()));
  if (q.point == nullptr || h == nullptr || s == nullptr || check == nullptr ||
      point.point == nullptr) {
    return false;
  }
  if (BN_is_zero(r) || BN_is_zero(s) || BN_cmp(r, c.n()) >= 0 || BN_cmp(s, c.n()) >= 0) {
    return false;
  }
  // R = s G + r Q; valid when the r of R's x is r.
  if (EC_POINT_mul(c.group(), point.point, s, q.point, r, c.ctx()) != 1) return false;
  const BIGNUM* x = c.X(point.point);
  return x != nullptr && c.SignatureR(h, x, check) && BN_cmp(check, r) == 0;
}

bool Dstu4145SharedX(size_t curve, const uint8_t* privateKey, size_t privateSize,
                     const uint8_t peerPublicKey[kDstuPublicKeySize],
                     uint8_t sharedX[kDstuScalarSize]) {
  Curve c(curve);
  if (!c.ok()) return false;
  const BIGNUM* d = c.PrivateKey(privateKey, privateSize);
  PointHolder peer(c.Decompress(peerPublicKey));
  PointHolder shared(EC_POINT_new(c.group()));
  if (d == nullptr || peer.point == nullptr || shared.point == nullptr ||
      EC_POINT_mul(c.group(), shared.point, nullptr, peer.point, d, c.ctx()) != 1) {
    return false;
  }
  BIGNUM* x = c.X(shared.point);
  const bool ok =
      x != nullptr && BN_bn2lebinpad(x, sharedX, kDstuScalarSize) == kDstuScalarSize;
  if (x != nullptr) BN_clear(x);
  return ok;
}

}  // namespace token_emulator

#else  // no binary-field curves here

namespace token_emulator {

bool Dstu4145Available() { return false; }
bool Dstu4145PublicKey(size_t, const uint8_t*, size_t, uint8_t*) { return false; }
bool Dstu4145NewPrivateKey(size_t, uint8_t*) { return false; }
bool Dstu4145CompressedBase(size_t, uint8_t*) { return false; }
bool Dstu4145Sign(size_t, const uint8_t*, size_t, const uint8_t*, uint8_t*) { return false; }
bool Dstu4145Verify(size_t, const uint8_t*, const uint8_t*, const uint8_t*) { return false; }
bool Dstu4145SharedX(size_t, const uint8_t*, size_t, const uint8_t*, uint8_t*) { return false; }

}  // namespace token_emulator

#endif
