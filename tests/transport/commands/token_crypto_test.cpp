// The token's crypto commands against a scripted token: what each request
// carries, how chunks are cut and joined, the busy repeat of Sign and
// KeyAgreement, the minimum reply levels, and the refusals that send nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "tests/common/reader_mutex_holder.h"
#include "tests/transport/commands/scripted_session_token.h"
#include "transport/link/busy_pause.h"
#include "transport/shared/shared_blocks.h"
#include "transport/commands/token_key_material.h"
#include "transport/protocol/token_limits.h"
#include "transport/commands/token_agreement.h"
#include "transport/commands/token_sign.h"
#include "transport/protocol/token_status.h"
#include "transport/commands/token_transform.h"
#include "transport/commands/token_values.h"

namespace {

using crypto_test::kDstu;
using crypto_test::kGost;
using crypto_test::Pattern;
using crypto_test::Reply;
using crypto_test::Request;
using crypto_test::SessionToken;

// Collects the pauses asked for between busy repeats. CountPause returns at once, so the busy
// tests can count the waits without spending them.
std::vector<uint32_t> gPauses;
void CountPause(uint32_t ms) { gPauses.push_back(ms); }

// The range is not clamped: offset + length must stay within bytes, so callers cut the last piece
// with std::min first.
std::vector<uint8_t> Piece(const std::vector<uint8_t>& bytes, size_t offset, size_t length) {
  return {bytes.begin() + static_cast<long>(offset),
          bytes.begin() + static_cast<long>(offset + length)};
}

// The data field as a request carries `bytes`: at its start, zero after.
std::vector<uint8_t> Field(const std::vector<uint8_t>& bytes, size_t payload) {
  // The field has a fixed size and the copy is bounded by bytes alone, so bytes may be at most
  // payload long.
  std::vector<uint8_t> field(payload, 0);
  std::copy(bytes.begin(), bytes.end(), field.begin());
  return field;
}

// Runs each test once per suite; the parameter is the connection's flags value. The pause hook and
// gPauses live outside the fixture object, so SetUp and TearDown reset them around each test.
class CryptoCommands : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    gPauses.clear();
    SetBusyPauseForTesting(CountPause);
  }
  void TearDown() override { SetBusyPauseForTesting(nullptr); }
  uint32_t flags() const { return GetParam(); }
  uint8_t version() const { return flags() == kDstu ? 14 : 13; }
};

// Checks what the session commands here have in common: a request at level 2 whose MAC verifies.
// The parameter is compared whole, so callers combine option bits, chunk number or unit count
// themselves.
void ExpectProtected(const Request& request, uint8_t command, uint8_t parameter) {
  EXPECT_EQ(request.command, command);
  EXPECT_EQ(request.level, 2);
  EXPECT_TRUE(request.macOk);
  EXPECT_EQ(request.parameter, parameter);
}

// The signature needs three chunks in either suite. Each request repeats the same hash, and only
// the chunk number in the parameter tells the token which piece to return.
TEST_P(CryptoCommands, SignSendsTheHashInEveryChunkAndJoinsThePieces) {
  SessionToken token(flags(), version());
  const size_t payload = token.payload();
  const std::vector<uint8_t> signature = Pattern(kTokenSignatureSize, 0x33);
  token.SetHandler([&](const Request&, size_t index) {
    // No reply is busy here, so the request index equals the chunk number. The last piece is cut
    // to what is left of the signature, and the reply is zero after it.
    const size_t offset = index * payload;
    Reply reply;
    reply.data = Piece(signature, offset, std::min(payload, signature.size() - offset));
    return reply;
  });
  const std::vector<uint8_t> hash = Pattern(kSignHashSize, 0x91);
  std::vector<uint8_t> out(kTokenSignatureSize);
  ASSERT_EQ(SignOnToken(token.connection(), hash.data(), out.data(), kSignOptionCurveMarked),
            kStatusSuccess);
  EXPECT_EQ(out, signature);
  ASSERT_EQ(token.requests().size(), 3u);
  for (size_t chunk = 0; chunk < 3; ++chunk) {
    // The option passed to SignOnToken appears as 0x80 and the chunk number fills the low bits,
    // which gives 0x80, 0x81 and 0x82.
    ExpectProtected(token.requests()[chunk], 0x2C, static_cast<uint8_t>(0x80 | chunk));
    EXPECT_EQ(token.requests()[chunk].data, Field(hash, payload));
  }
  EXPECT_TRUE(ReaderMutexIsFree(token.mutexName()));
}

// The second request is answered busy, so chunk 1 goes out twice while chunk 0 is not sent again.
// The requests therefore carry chunks 0, 1, 1 and 2.
TEST_P(CryptoCommands, AgreementResendsOnlyTheBusyChunk) {
  SessionToken token(flags(), version());
  const size_t payload = token.payload();
  token.SetHandler([](const Request&, size_t index) {
    Reply reply;
    reply.status = index == 1 ? kStatusBusy : kStatusSuccess;
    return reply;
  });
  const std::vector<uint8_t> peer = Pattern(kPeerPublicKeySize, 0x07);
  // 95 bytes is the longest keying data accepted. With the length byte it takes 96 of the
  // message's 168 bytes, which leaves 72 for the peer key.
  const std::vector<uint8_t> keying = Pattern(95, 0xC3);
  ASSERT_EQ(SendAgreementMessage(token.connection(), peer.data(), keying.data(), 95, 0xC0),
            kStatusSuccess);
  // One busy answer costs exactly one pause, of the fixed length.
  EXPECT_EQ(gPauses, std::vector<uint32_t>{kBusyPauseMs});

  const std::vector<Request>& sent = token.requests();
  ASSERT_EQ(sent.size(), 4u);
  const uint8_t chunks[] = {0, 1, 1, 2};
  for (size_t i = 0; i < sent.size(); ++i) ExpectProtected(sent[i], 0x26, 0xC0 | chunks[i]);
  // The repeat must carry the same bytes as the refused request; moving on in the message after a
  // busy answer would lose a piece of it.
  EXPECT_EQ(sent[2].data, sent[1].data);

  // The three chunks joined are the message: peer key, length, keying data.
  std::vector<uint8_t> message;
  // Request 1 is left out because request 2 repeats it; joining both would double the middle of
  // the message.
  for (size_t i : {0, 2, 3}) {
    // In GOST the 56-byte data field divides 168 into exactly three full chunks. The DSTU field is
    // larger, so its third chunk is only partly used and the rest of it must be zero, as checked
    // below.
    const size_t piece = std::min(payload, 168 - message.size());
    const std::vector<uint8_t> part = Piece(sent[i].data, 0, piece);
    message.insert(message.end(), part.begin(), part.end());
    EXPECT_EQ(Piece(sent[i].data, piece, payload - piece), std::vector<uint8_t>(payload - piece));
  }
  std::vector<uint8_t> expected = peer;
  expected.push_back(95);
  expected.insert(expected.end(), keying.begin(), keying.end());
  EXPECT_EQ(message, expected);
}

// The message keeps its full length however short the keying data is: the length byte says 8 and
// zeros follow the data. The requests are joined whole, padding included.
TEST_P(CryptoCommands, ShortKeyingDataIsZeroFilled) {
  SessionToken token(flags(), version());
  const std::vector<uint8_t> peer = Pattern(kPeerPublicKeySize, 0x17);
  const std::vector<uint8_t> keying = Pattern(8, 0x44);
  ASSERT_EQ(SendAgreementMessage(token.connection(), peer.data(), keying.data(), 8, 0),
            kStatusSuccess);
  std::vector<uint8_t> message;
  for (const Request& request : token.requests()) {
    message.insert(message.end(), request.data.begin(), request.data.end());
  }
  std::vector<uint8_t> expected = peer;
  expected.push_back(8);
  expected.insert(expected.end(), keying.begin(), keying.end());
  // The fixed total also checks the number of requests, since a missing or additional chunk would
  // change the length of the joined message.
  expected.resize(3 * token.payload(), 0);
  EXPECT_EQ(message, expected);
}

// A token that stays busy gets the first request and then kBusyRepeatLimit repeats, with a pause
// before each repeat and none after the last. The caller then receives the busy status itself.
TEST_P(CryptoCommands, BusyRepeatsEndAtTheLimit) {
  SessionToken token(flags(), version());
  token.SetHandler([](const Request&, size_t) {
    Reply reply;
    reply.status = kStatusBusy;
    return reply;
  });
  uint8_t hash[kSignHashSize] = {};
  uint8_t signature[kTokenSignatureSize];
  EXPECT_EQ(SignOnToken(token.connection(), hash, signature, 0), kStatusBusy);
  EXPECT_EQ(token.requests().size(), kBusyRepeatLimit + 1);
  EXPECT_EQ(gPauses.size(), kBusyRepeatLimit);
  // The parameter stays 0, so no chunk after the first is tried while the first is unanswered.
  for (const Request& request : token.requests()) EXPECT_EQ(request.parameter, 0);
}

// Keying data too long for the message is refused before the reader mutex:
// with the mutex held elsewhere it still answers 8, where 95 bytes wait.
TEST_P(CryptoCommands, LongKeyingDataIsRefusedBeforeTheMutex) {
  SessionToken token(flags(), version());
  const std::vector<uint8_t> peer(kPeerPublicKeySize, 1);
  // The 96 bytes serve both calls below; the second passes a length of 95 and uses only the front
  // part.
  const std::vector<uint8_t> keying(96, 2);
  // The wait is cut to 1 so that a call on the held mutex gives up quickly. The setting outlives
  // this test and has to be put back to kNamedMutexWaitMs afterwards, once the holder's scope has
  // ended.
  SetNamedMutexWaitForTesting(1);
  {
    ReaderMutexHolder holder(token.mutexName());
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(SendAgreementMessage(token.connection(), peer.data(), keying.data(), 96, 0),
              kStatusInvalidParameter);
    EXPECT_EQ(SendAgreementMessage(token.connection(), peer.data(), keying.data(), 95, 0),
              kStatusBusy);
    // SetDke checks its selector only once it holds the mutex.
    EXPECT_EQ(WriteTokenDke(token.connection(), 0, keying.data()), kStatusBusy);
  }
  SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
  // The busy answers above came from the mutex and not from the token, which received no request
  // at all.
  EXPECT_TRUE(token.requests().empty());
}

using Sender = std::function<uint32_t(TokenConnection*)>;

// Each sender with the lowest reply level it accepts.
struct LevelCase {
  const char* name;
  uint8_t minimumLevel;
  Sender send;
};

// Serves as input and output of the senders in both case tables. Sign reads its hash from the
// start and writes the signature from byte 32 on, so the two do not overlap there.
uint8_t gBuffer[256];

// Three tests walk this table. The arguments have to be valid in both suites so that a call
// reaches the token: 4 units of 8 bytes and 1 unit of 32 bytes both fit the smaller GOST field.
// TransformSealed and ReadKeyMaterial are the two that demand level 2; the others are content with
// level 1.
const LevelCase kLevelCases[] = {
    {"Sign", 1, [](TokenConnection* c) { return SignOnToken(c, gBuffer, gBuffer + 32, 0); }},
    {"KeyAgreement", 1,
     [](TokenConnection* c) { return SendAgreementMessage(c, gBuffer, gBuffer, 8, 0xC0); }},
    {"SetDke", 1, [](TokenConnection* c) { return WriteTokenDke(c, 2, gBuffer); }},
    {"GenerateValue", 1, [](TokenConnection* c) { return GenerateTokenValue(c, gBuffer); }},
    {"SetKeyBlock", 1, [](TokenConnection* c) { return SetKeyBlock32(c, gBuffer); }},
    {"SetIv", 1, [](TokenConnection* c) { return SetInitialVector(c, gBuffer); }},
    {"GetTransformResult 64", 1,
     [](TokenConnection* c) {
       uint32_t word;
       return ReadTransformResult64(c, &word);
     }},
    {"GetTransformResult 256", 1,
     [](TokenConnection* c) { return ReadTransformResult256(c, gBuffer); }},
    {"Transform 64", 1, [](TokenConnection* c) { return TokenTransform64(c, gBuffer, 4, 0xC0); }},
    {"Transform 256", 1,
     [](TokenConnection* c) { return TokenTransform256(c, gBuffer, 1, 0x40); }},
    {"TransformSealed", 2,
     [](TokenConnection* c) { return TokenTransformSealed64(c, gBuffer, 4, 0xC0); }},
    {"ReadKeyMaterial", 2, [](TokenConnection* c) { return ReadSealed64(c, gBuffer); }},
    {"StoreValue", 1, [](TokenConnection* c) { return StoreTokenValue(c, gBuffer, 128); }},
    {"ReadStoredValue", 1, [](TokenConnection* c) { return ReadTokenValue(c, gBuffer, 0); }},
};

// The reply's protection is judged before its status: a refusal that comes
// unprotected or with a wrong MAC is 40 too.
TEST_P(CryptoCommands, RepliesBelowTheMinimumLevelOrWithAWrongMacGive40) {
  for (const LevelCase& test : kLevelCases) {
    // SetDke sends nothing in the DSTU suite.
    if (flags() == kDstu && std::string(test.name) == "SetDke") continue;
    for (uint8_t level = 0; level <= 2; ++level) {
      for (bool badMac : {false, true}) {
        for (uint8_t status : {uint8_t{kStatusSuccess}, uint8_t{kStatusKeyAbsent}}) {
          SCOPED_TRACE(std::string(test.name) + " level " + std::to_string(level) +
                       (badMac ? " bad MAC" : "") + " status " + std::to_string(status));
          SessionToken token(flags(), version());
          token.SetHandler([&](const Request&, size_t) {
            Reply reply;
            reply.status = status;
            reply.level = level;
            // A level 0 reply has no MAC to spoil, so the flag counts only from level 1 up.
            reply.badMac = badMac && level > 0;
            return reply;
          });
          // For example, a level 1 reply with a good MAC is accepted from Sign, whose minimum is
          // 1, but gives 40 from TransformSealed, whose minimum is 2. A wrong MAC gives 40 at
          // level 1 and at level 2.
          const bool accepted = level >= test.minimumLevel && !(badMac && level > 0);
          EXPECT_EQ(test.send(token.connection()),
                    accepted ? uint32_t{status} : uint32_t{kStatusCorruptedRequest});
          // At least one request must have gone out; otherwise the 40 could come from a check made
          // before sending and would say nothing about the reply.
          ASSERT_FALSE(token.requests().empty());
          // The count is fixed only for failures, because an accepted success lets the chunked
          // senders go on to their next chunk.
          if (!accepted || status != kStatusSuccess) {
            EXPECT_EQ(token.requests().size(), 1u);  // a failed chunk ends it
          }
          EXPECT_TRUE(ReaderMutexIsFree(token.mutexName()));
        }
      }
    }
  }
}

// A busy token (24) is waited out by Sign and KeyAgreement alone: to every
// other sender it is an answer like any other status.
TEST_P(CryptoCommands, TokenStatusIsTheAnswerAndLeavesOutputsAlone) {
  for (const LevelCase& test : kLevelCases) {
    if (flags() == kDstu && std::string(test.name) == "SetDke") continue;
    const bool waitsOutBusy =
        std::string(test.name) == "Sign" || std::string(test.name) == "KeyAgreement";
    for (uint8_t status : {uint8_t{kStatusKeyNotExportable}, uint8_t{kStatusBusy}}) {
      // Waiting out a busy token has its own tests above; here these two senders would repeat the
      // request and break the count of one.
      if (waitsOutBusy && status == kStatusBusy) continue;
      SCOPED_TRACE(std::string(test.name) + " status " + std::to_string(status));
      // SetUp clears the list once per test, but this loop makes many calls, so each one needs its
      // own empty list.
      gPauses.clear();
      SessionToken token(flags(), version());
      token.SetHandler([status](const Request&, size_t) {
        Reply reply;
        reply.status = status;
        // The refusal carries data as well. A sender that copied the data out before looking at
        // the status would overwrite the 0x5A filling of gBuffer.
        reply.data = Pattern(64, 0x99);
        return reply;
      });
      std::memset(gBuffer, 0x5A, sizeof(gBuffer));
      EXPECT_EQ(test.send(token.connection()), status);
      // One request is right for the chunked senders too: the first refusal ends the sequence.
      EXPECT_EQ(token.requests().size(), 1u);
      EXPECT_TRUE(gPauses.empty());
      for (uint8_t byte : gBuffer) ASSERT_EQ(byte, 0x5A);
      EXPECT_TRUE(ReaderMutexIsFree(token.mutexName()));
    }
  }
}

TEST_P(CryptoCommands, FailedTransmissionIsAnsweredAndReleasesTheMutex) {
  for (const LevelCase& test : kLevelCases) {
    if (flags() == kDstu && std::string(test.name) == "SetDke") continue;
    SCOPED_TRACE(test.name);
    SessionToken token(flags(), version());
    // The failure is raised in the PC/SC call itself, so Answer does not run and the request list
    // stays empty. The sender still has to give the mutex back on this path.
    token.pcsc().InjectFailure(fake_pcsc::Call::kTransmit, 0x80100016);
    EXPECT_EQ(test.send(token.connection()), kStatusSendFailed);
    EXPECT_TRUE(token.requests().empty());
    EXPECT_TRUE(ReaderMutexIsFree(token.mutexName()));
  }
}

// One-block commands: what goes out and what comes back.
struct SingleCase {
  const char* name;
  uint8_t command;
  uint8_t parameter;  // before the unit count
  size_t sent;        // bytes of gBuffer carried
  size_t received;    // bytes of the reply copied back into gBuffer
  std::function<uint32_t(TokenConnection*, uint32_t units)> send;
  uint32_t unitSize;  // 0: no unit count in the parameter
};

TEST_P(CryptoCommands, OneBlockCommandsCarryTheirDataBothWays) {
  // Whole units that fit one data field: the 56 bytes of GOST hold seven units of 8 but only one
  // of 32, while DSTU holds eight and two.
  const uint32_t max64 = flags() == kDstu ? 8 : 7;
  const uint32_t max256 = flags() == kDstu ? 2 : 1;
  // The full-block rows change with the suite. Transform 64 carries 56 bytes with parameter 0xC0 |
  // 7 = 0xC7 in GOST, and 64 bytes with 0xC8 in DSTU. Transform 256 gives 0x41 and 0x42 in the
  // same way.
  const SingleCase cases[] = {
      {"SetKeyBlock", 0x3F, 0, 32, 0, [](TokenConnection* c, uint32_t) { return SetKeyBlock32(c, gBuffer); }, 0},
      {"SetIv", 0x41, 0, 8, 0, [](TokenConnection* c, uint32_t) { return SetInitialVector(c, gBuffer); }, 0},
      {"GenerateValue", 0x21, 0, 0, 32, [](TokenConnection* c, uint32_t) { return GenerateTokenValue(c, gBuffer); }, 0},
      {"GetTransformResult 256", 0x22, 0, 0, 32, [](TokenConnection* c, uint32_t) { return ReadTransformResult256(c, gBuffer); }, 0},
      {"StoreValue", 0x43, 128, 32, 0, [](TokenConnection* c, uint32_t) { return StoreTokenValue(c, gBuffer, 128); }, 0},
      {"ReadStoredValue", 0x36, 7, 0, 32, [](TokenConnection* c, uint32_t) { return ReadTokenValue(c, gBuffer, 7); }, 0},
      {"Transform 64, one unit", 0x42, 0x40, 8, 8, [](TokenConnection* c, uint32_t) { return TokenTransform64(c, gBuffer, 1, 0x40); }, 8},
      {"Transform 64, a full block", 0x42, 0xC0, 8 * max64, 8 * max64, [max64](TokenConnection* c, uint32_t) { return TokenTransform64(c, gBuffer, max64, 0xC0); }, 8},
      {"TransformSealed, a full block", 0x32, 0xC0, 8 * max64, 8 * max64, [max64](TokenConnection* c, uint32_t) { return TokenTransformSealed64(c, gBuffer, max64, 0xC0); }, 8},
      {"Transform 256, a full block", 0x42, 0x40, 32 * max256, 32 * max256, [max256](TokenConnection* c, uint32_t) { return TokenTransform256(c, gBuffer, max256, 0x40); }, 32},
  };
  for (const SingleCase& test : cases) {
    SCOPED_TRACE(test.name);
    SessionToken token(flags(), version());
    // The answer fills the whole data field, so a command that copied back more than its due would
    // change bytes of gBuffer that must stay as they were.
    const std::vector<uint8_t> answer = Pattern(token.payload(), 0x6D);
    token.SetHandler([&](const Request&, size_t) {
      Reply reply;
      reply.data = answer;
      return reply;
    });
    const std::vector<uint8_t> input = Pattern(sizeof(gBuffer), 0x12);
    // gBuffer is filled anew for each row, since the row before may have overwritten its start
    // with a reply.
    std::memcpy(gBuffer, input.data(), input.size());
    ASSERT_EQ(test.send(token.connection(), 0), kStatusSuccess);
    ASSERT_EQ(token.requests().size(), 1u);
    const Request& request = token.requests()[0];
    // The unit count is worked out from the bytes sent: 56 / 8 = 7. Commands without units add
    // nothing to the parameter.
    const uint8_t units =
        test.unitSize == 0 ? 0 : static_cast<uint8_t>(test.sent / test.unitSize);
    ExpectProtected(request, test.command, test.parameter | units);
    EXPECT_EQ(request.data, Field(Piece(input, 0, test.sent), token.payload()));
    // Only the first received bytes are replaced by the answer. Where received is 0, the caller's
    // buffer must come back unchanged.
    std::vector<uint8_t> expected = input;
    std::memcpy(expected.data(), answer.data(), test.received);
    EXPECT_EQ(std::vector<uint8_t>(gBuffer, gBuffer + sizeof(gBuffer)), expected);
  }
}

// The first four bytes, 78 56 34 12, make 0x12345678 with the lowest byte first. The 0xFF after
// them shows that a fifth byte does not leak into the word.
TEST_P(CryptoCommands, TransformResult64IsALittleEndianWord) {
  SessionToken token(flags(), version());
  token.SetHandler([](const Request&, size_t) {
    Reply reply;
    reply.data = {0x78, 0x56, 0x34, 0x12, 0xFF};
    return reply;
  });
  uint32_t word = 0;
  ASSERT_EQ(ReadTransformResult64(token.connection(), &word), kStatusSuccess);
  EXPECT_EQ(word, 0x12345678u);
  ExpectProtected(token.requests().at(0), 0x22, 0);
}

// Chunked commands with fixed parameter bytes.
TEST_P(CryptoCommands, DkeTablesGoInTwoChunksPerSelector) {
  // In GOST the 64-byte table is cut into 56 and 8 bytes. The parameter is the selector times 8
  // plus the chunk number, so selector 3 sends 24 and then 25.
  const std::vector<uint8_t> table = Pattern(kTokenDkeSize, 0x3A);
  for (uint8_t selector = 1; selector <= 3; ++selector) {
    SCOPED_TRACE(selector);
    SessionToken token(flags(), version());
    ASSERT_EQ(WriteTokenDke(token.connection(), selector, table.data()), kStatusSuccess);
    // The DSTU suite reports success without any exchange, so there are no requests to look at.
    if (flags() == kDstu) {
      EXPECT_TRUE(token.requests().empty());
      continue;
    }
    ASSERT_EQ(token.requests().size(), 2u);
    ExpectProtected(token.requests()[0], 0x3E, static_cast<uint8_t>(selector * 8));
    ExpectProtected(token.requests()[1], 0x3E, static_cast<uint8_t>(selector * 8 + 1));
    EXPECT_EQ(token.requests()[0].data, Piece(table, 0, 56));
    EXPECT_EQ(token.requests()[1].data, Field(Piece(table, 56, 8), 56));
  }
}

TEST_P(CryptoCommands, KeyMaterialFillsSixtyFourBytes) {
  SessionToken token(flags(), version());
  const std::vector<uint8_t> material = Pattern(kSealedMaterialSize, 0x4E);
  const size_t payload = token.payload();
  token.SetHandler([&](const Request& request, size_t) {
    // The parameter is the bare chunk number with no option bits, so it can be multiplied
    // directly: in GOST chunk 1 starts at 56 and returns the last 8 bytes. In DSTU one chunk holds
    // all 64.
    const size_t offset = request.parameter * payload;
    Reply reply;
    reply.data = Piece(material, offset, std::min(payload, material.size() - offset));
    return reply;
  });
  std::vector<uint8_t> out(kSealedMaterialSize);
  ASSERT_EQ(ReadSealed64(token.connection(), out.data()), kStatusSuccess);
  EXPECT_EQ(out, material);
  const size_t chunks = flags() == kDstu ? 1 : 2;
  ASSERT_EQ(token.requests().size(), chunks);
  for (size_t chunk = 0; chunk < chunks; ++chunk) {
    ExpectProtected(token.requests()[chunk], 0x37, static_cast<uint8_t>(chunk));
    // A read has nothing to tell the token beyond its parameter, yet the data field is still sent
    // in full, as zeros.
    EXPECT_EQ(token.requests()[chunk].data, std::vector<uint8_t>(payload, 0));
  }
}

// Requests that are answered without any exchange.
TEST_P(CryptoCommands, RefusalsSendNothing) {
  // One unit above these limits is the smallest count that must be refused: 8 and 2 in GOST, 9 and
  // 3 in DSTU.
  const uint32_t max64 = flags() == kDstu ? 8 : 7;
  const uint32_t max256 = flags() == kDstu ? 2 : 1;
  struct Refusal {
    const char* name;
    uint8_t version;
    std::function<TokenStatus(TokenConnection*)> send;
    TokenStatus answer;
  };
  // The SetDke rows hold in DSTU as well, although a valid selector sends nothing there: the
  // selector is judged before the suite makes the call a success.
  const Refusal cases[] = {
      {"GenerateValue below version 7", 6, [](TokenConnection* c) { return GenerateTokenValue(c, gBuffer); }, kStatusInvalidRequest},
      {"Transform 64 of no unit", 13, [](TokenConnection* c) { return TokenTransform64(c, gBuffer, 0, 0xC0); }, kStatusInvalidParameter},
      {"Transform 64 past the block", 13, [max64](TokenConnection* c) { return TokenTransform64(c, gBuffer, max64 + 1, 0xC0); }, kStatusInvalidParameter},
      {"TransformSealed past the block", 13, [max64](TokenConnection* c) { return TokenTransformSealed64(c, gBuffer, max64 + 1, 0xC0); }, kStatusInvalidParameter},
      {"Transform 256 of no unit", 13, [](TokenConnection* c) { return TokenTransform256(c, gBuffer, 0, 0x40); }, kStatusInvalidParameter},
      {"Transform 256 past the block", 13, [max256](TokenConnection* c) { return TokenTransform256(c, gBuffer, max256 + 1, 0x40); }, kStatusInvalidParameter},
      {"SetDke selector 0", 13, [](TokenConnection* c) { return WriteTokenDke(c, 0, gBuffer); }, kStatusInvalidParameter},
      {"SetDke selector 4", 13, [](TokenConnection* c) { return WriteTokenDke(c, 4, gBuffer); }, kStatusInvalidParameter},
  };
  for (const Refusal& test : cases) {
    SCOPED_TRACE(test.name);
    SessionToken token(flags(), test.version);
    EXPECT_EQ(test.send(token.connection()), test.answer);
    EXPECT_TRUE(token.requests().empty());
    EXPECT_TRUE(ReaderMutexIsFree(token.mutexName()));
  }
  // The counterpart of the version 6 row: 7 is the first version for which GenerateValue is sent.
  SessionToken token(flags(), 7);
  EXPECT_EQ(GenerateTokenValue(token.connection(), gBuffer), kStatusSuccess);
  EXPECT_EQ(token.requests().size(), 1u);
}

// The suffix comes from the flags, where 0 is GOST, so a test is listed for example as
// Suites/CryptoCommands.RefusalsSendNothing/Dstu.
INSTANTIATE_TEST_SUITE_P(Suites, CryptoCommands, ::testing::Values(kGost, kDstu),
                         [](const auto& info) {
                           return std::string(info.param ? "Dstu" : "Gost");
                         });

}  // namespace
