// Signatures made through SignHash checked by a verifier of the test's own
// (dstu4145_verifier.h): the token's key generated on standard curves of
// several degrees in both suites, its public key decompressed here.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/hardware/hardware_objects.h"
#include "tools/dstu4145-check/dstu4145_verifier.h"
#include "tests/plugin/hardware/hardware_fixture.h"

namespace {

using dstu4145_check::Verifier;
using hardware_test::Generation;
using hardware_test::HardwareTest;
using Object = CSPHardwareImplementationVTokNerit1C;
namespace emu = token_emulator;

using SignatureCheck = HardwareTest;

TEST_P(SignatureCheck, SignHashVerifiesUnderTheDecompressedPublicKey) {
  for (uint32_t m : {163u, 257u, 431u}) {
    SCOPED_TRACE(m);
    CurveParameters curve = {};
    CurveBasePoint point = {};
    uint32_t index = 0;
    ASSERT_TRUE(hardware_test::StandardCurveOfDegree(m, &index, &curve, &point));
    const Verifier verifier(curve, point);
    ASSERT_TRUE(verifier.ready()) << "the base point decompresses to a point of order n";

    const size_t i = AddToken();
    Object& object = *new Object(Cell(i));
    uint8_t publicKey[76];
    ASSERT_EQ(object.CreateSigningKeyPair(&curve, &point, publicKey), 1);
    ASSERT_TRUE(verifier.KeyIsValid(publicKey));

    for (uint8_t seed : {0x00, 0x5A, 0xFF}) {
      SCOPED_TRACE(static_cast<int>(seed));
      uint8_t hash[32];
      for (uint32_t j = 0; j < 32; ++j) hash[j] = static_cast<uint8_t>(seed + j * 29);
      uint8_t signature[144];
      ASSERT_EQ(object.SignHash(nullptr, 0, hash, signature), 1);
      EXPECT_TRUE(verifier.Verify(publicKey, hash, signature));
      // Every part counts: the hash (its low byte: the bytes past m bits
      // are cut off), r, s and the key.
      uint8_t other[32];
      std::memcpy(other, hash, 32);
      other[0] ^= 0x01;
      EXPECT_FALSE(verifier.Verify(publicKey, other, signature));
      for (size_t at : {size_t{0}, size_t{72}}) {
        uint8_t changed[144];
        std::memcpy(changed, signature, 144);
        changed[at] ^= 0x01;
        EXPECT_FALSE(verifier.Verify(publicKey, hash, changed)) << at;
      }
      uint8_t wrongKey[76];
      std::memcpy(wrongKey, publicKey, 76);
      wrongKey[0] ^= 0x01;
      EXPECT_FALSE(verifier.Verify(wrongKey, hash, signature));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Suites, SignatureCheck,
                         ::testing::Values(Generation{emu::Suite::kGost, 13},
                                           Generation{emu::Suite::kDstu, 14}),
                         hardware_test::GenerationName);

}  // namespace
