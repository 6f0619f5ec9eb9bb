// The stored value, random bytes, and the objects once their device
// object's connection is closed or replaced.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "plugin/device/vtoknerit1c.h"
#include "plugin/hardware/hardware_objects.h"
#include "tests/plugin/hardware/hardware_fixture.h"
#include "tools/token-emulator/token_crypto.h"

namespace {

using hardware_test::Generation;
using hardware_test::HardwareTest;
using Object = CSPHardwareImplementationVTokNerit1C;
using Random = HRNGImplementationVTokNerit1C;
namespace emu = token_emulator;

using HardwareValues = HardwareTest;

// A token without a stored value gets one on the first call: one key block set, one generation,
// one store. A later call finds the value and costs a single read.
TEST_P(HardwareValues, StoredValueIsCreatedOnceAndReadBack) {
  AddToken();
  uint8_t first[32] = {};
  {
    // Made with new and not deleted here: the object is retained, and the fixture frees it after
    // the test.
    Object& object = *new Object(Cell(0));
    // Cleared after the cell is made, so the counts below cover the call alone and not what
    // connecting sent.
    token(0).ClearLog();
    ASSERT_EQ(object.GetOrCreateStoredKey(first), 1);
    EXPECT_EQ(token(0).CountCommand(emu::kCmdSetKeyBlock), 1u);
    EXPECT_EQ(token(0).CountCommand(emu::kCmdGenerateValue), 1u);
    ASSERT_EQ(token(0).CountCommand(emu::kCmdStoreValue), 1u);
  }
  // Another connection of another object reads the same value.
  Object& other = *new Object(Cell(0));
  token(0).ClearLog();
  uint8_t second[32] = {};
  ASSERT_EQ(other.GetOrCreateStoredKey(second), 1);
  EXPECT_EQ(std::memcmp(first, second, 32), 0);
  // One exchange in the whole log, and that one the read, rules out a second key block, generation
  // or store.
  EXPECT_EQ(token(0).Log().size(), 1u);
  EXPECT_EQ(token(0).CountCommand(emu::kCmdReadStoredValue), 1u);
}

// Version 6 cannot generate the value, so the call answers 0 and must leave the caller's buffer as
// it was.
TEST_P(HardwareValues, OldTokensCannotMakeAStoredValue) {
  AddToken(6);
  Object& object = *new Object(Cell(0));
  uint8_t value[32];
  // A pattern other than zero, since a failed call that cleared the buffer would go unnoticed in a
  // zeroed one.
  std::memset(value, 0x3C, sizeof value);
  EXPECT_EQ(object.GetOrCreateStoredKey(value), 0);
  for (uint8_t byte : value) EXPECT_EQ(byte, 0x3C);
}

TEST_P(HardwareValues, RandomBytesTakeOneSampleMoreBelowVersionTen) {
  for (uint8_t version : {9, 10}) {
    SCOPED_TRACE(version);
    // The second pass adds a token beside the first one, so the returned index picks the right
    // token for both the cell and the log.
    const size_t i = AddToken(version);
    Random& random = *new Random(Cell(i));
    uint8_t first[40] = {};
    uint8_t second[40] = {};
    token(i).ClearLog();
    ASSERT_EQ(random.GenerateRandom(first, sizeof first), 1);
    // For the same 40 bytes version 9 is asked four times and version 10 three times.
    EXPECT_EQ(token(i).CountCommand(emu::kCmdGetRandom), version < 10 ? 4u : 3u);
    ASSERT_EQ(random.GenerateRandom(second, sizeof second), 1);
    // Two 40-byte draws that match would mean repeated output; by chance this is too unlikely to
    // matter.
    EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
    EXPECT_EQ(random.GenerateRandom(nullptr, 8), 0);
  }
}

// Every operation of both objects that needs the token; each must answer 0.
void ExpectEveryTokenOperationFails(Object& hardware, Random& random) {
  CurveParameters curve = {};
  CurveBasePoint point = {};
  // A nonzero degree makes these real key requests. With m left at zero the first call would look
  // like the capability query made further down.
  curve.m = 257;
  uint8_t buffer[144] = {};
  uint8_t key[76] = {};
  EXPECT_EQ(hardware.CreateSigningKeyPair(&curve, &point, key), 0);
  EXPECT_EQ(hardware.CreateAgreementKeyPair(&curve, &point, key), 0);
  EXPECT_EQ(hardware.CreateSigningKeyPair(&curve, nullptr, key), 0);
  EXPECT_EQ(hardware.MatchSigningPublicKey(&curve, 0, key), 0);
  EXPECT_EQ(hardware.MatchAgreementPublicKey(&curve, 0, key), 0);
  EXPECT_EQ(hardware.GetSignaturePublicKey(&curve, &point, key), 0);
  EXPECT_EQ(hardware.GetKeyAgreementPublicKey(&curve, &point, key), 0);
  // One buffer serves as input and output throughout, which is fine because the calls are expected
  // to fail and its content is not checked. Its 144 bytes are the size of a signature.
  EXPECT_EQ(hardware.SignHash(nullptr, 0, buffer, buffer), 0);
  EXPECT_EQ(hardware.SignHashEx(nullptr, 0, 32, buffer, buffer), 0);
  EXPECT_EQ(hardware.WrapKey(0, 0, key, buffer, buffer, 0, buffer), 0);
  EXPECT_EQ(hardware.UnwrapKey(0, 0, key, buffer, buffer, nullptr, buffer), 0);
  EXPECT_EQ(hardware.LoadDKE(0, 0, buffer, 0), 0);
  EXPECT_EQ(hardware.GetOrCreateStoredKey(buffer), 0);
  EXPECT_EQ(hardware.ExportWrappedKey(0, 0, key, 0, buffer, 8, 0, 0, buffer, buffer), 0);
  EXPECT_EQ(hardware.ImportWrappedKey(0, 0, key, 0, buffer, 8, 0, 0, buffer, buffer), 0);
  EXPECT_EQ(hardware.ExportWrappedKeyWide(0, 0, key, 0, buffer, 8, 0, buffer, 0, buffer, 0), 0);
  EXPECT_EQ(hardware.ImportWrappedKeyWide(0, 0, key, 0, buffer, 8, 0, buffer, 0, buffer, 0), 0);
  EXPECT_EQ(random.GenerateRandom(buffer, 16), 0);
  // The capability queries still answer.
  curve.m = 0;
  // The query form: degree zero, nBits 11 and no output buffer. It is answered 1 without a token,
  // so it has to work on a dead connection too. Set after the token operations, which need the
  // nonzero degree.
  point.nBits = 11;
  EXPECT_EQ(hardware.CreateSigningKeyPair(&curve, &point, nullptr), 1);
  EXPECT_EQ(hardware.UnwrapKey(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(hardware.ImportWrappedKey(0, 0, key, 0, buffer, 8, 0, 0, nullptr, buffer), 1);
}

// The objects as GetApplication hands them out.
void TakeObjects(VTokNerit1C* device, Object** hardware, Random** random) {
  uint32_t capabilities = 0;
  // GetApplication fills these with interface pointers passed as void*. They are cast back to the
  // interface first and then down to the class, because a direct cast from void* would skip any
  // offset between the two.
  void* references[2] = {};
  // A failed ASSERT leaves this helper and not the test that called it, which then goes on with
  // the null pointers it passed in.
  ASSERT_EQ(device->GetApplication(nullptr, &capabilities, references), 0);
  *hardware = static_cast<Object*>(static_cast<ICSPHardware*>(references[0]));
  *random = static_cast<Random*>(static_cast<ICSPHardwareRNG*>(references[1]));
}

TEST_P(HardwareValues, ObjectsAnswerNothingOnceTheDevicesConnectionIsClosed) {
  AddToken();
  auto* device = static_cast<VTokNerit1C*>(CreateVTokNerit1C());
  ASSERT_NE(device, nullptr);
  TokenConnection* connection = Connect(0);
  Released(connection);
  ASSERT_TRUE(device->AttachConnection(connection));
  Object* hardware = nullptr;
  Random* random = nullptr;
  TakeObjects(device, &hardware, &random);
  uint8_t bytes[16];
  // Shows that the object works while the connection lives, so the failures below come from the
  // closing.
  ASSERT_EQ(random->GenerateRandom(bytes, sizeof bytes), 1);
  device->Release();  // closes the connection; the objects stay
  // Cleared after Release, so that exchanges made by the closing itself are not counted against
  // the objects.
  token(0).ClearLog();
  ExpectEveryTokenOperationFails(*hardware, *random);
  // An empty log means that the operations gave up before sending anything, and not that the token
  // refused them.
  EXPECT_EQ(token(0).Log().size(), 0u);
}

TEST_P(HardwareValues, ObjectsKeepTheConnectionTheyWereMadeWith) {
  AddToken();
  auto* device = static_cast<VTokNerit1C*>(CreateVTokNerit1C());
  ASSERT_NE(device, nullptr);
  // Made before any connection: none, for good.
  Object* early = nullptr;
  Random* earlyRandom = nullptr;
  TakeObjects(device, &early, &earlyRandom);
  TokenConnection* first = Connect(0);
  Released(first);
  ASSERT_TRUE(device->AttachConnection(first));
  Object* hardware = nullptr;
  Random* random = nullptr;
  TakeObjects(device, &hardware, &random);
  // The device hands out the same object again after the attach. It was made without a connection
  // and does not pick up the new one, which is why the operations below fail although the device
  // now has a live connection.
  EXPECT_EQ(hardware, early);
  token(0).ClearLog();
  ExpectEveryTokenOperationFails(*early, *earlyRandom);
  EXPECT_EQ(token(0).Log().size(), 0u);
  // Replacing the connection kills the old cell.
  TokenConnection* second = Connect(0);
  Released(second);
  ASSERT_TRUE(device->AttachConnection(second));
  // A second attach changes nothing for these objects either: they still fail, and still without
  // an exchange.
  ExpectEveryTokenOperationFails(*early, *earlyRandom);
  EXPECT_EQ(token(0).Log().size(), 0u);
  device->Release();
}

TEST_P(HardwareValues, ClosingWaitsForTheOperationThatHoldsTheCell) {
  AddToken();
  auto cell = Cell(0);
  Random& random = *new Random(cell);
  // On the heap, so that the hold can be ended at a chosen point, before the join, and not at the
  // end of the scope.
  const ConnectionHold* hold = new ConnectionHold(cell);
  ASSERT_NE(hold->connection(), nullptr);
  // A plain bool is enough: the closer writes it, and this thread reads it after join, which
  // orders the two.
  bool marked = false;
  std::thread closer([&] {
    cell->MarkDead();
    marked = true;
  });
  // Gives the closer time to arrive at MarkDead and wait there. If it is slower than that, the
  // checks below still hold, since the cell cannot die before the hold ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  uint8_t bytes[8];
  EXPECT_EQ(random.GenerateRandom(bytes, sizeof bytes), 1);  // same thread: re-entrant
  // Has to come before the join: MarkDead waits for this hold, so joining first would block both
  // threads for good.
  delete hold;
  closer.join();
  EXPECT_TRUE(marked);
  // The same object that worked under the hold answers 0 once the cell is dead.
  EXPECT_EQ(random.GenerateRandom(bytes, sizeof bytes), 0);
}

// The tests run once per pair, GOST with version 13 and DSTU with version 14. Those that pass a
// version to AddToken choose their own and take just the suite from here.
INSTANTIATE_TEST_SUITE_P(Suites, HardwareValues,
                         ::testing::Values(Generation{emu::Suite::kGost, 13},
                                           Generation{emu::Suite::kDstu, 14}),
                         hardware_test::GenerationName);

}  // namespace
