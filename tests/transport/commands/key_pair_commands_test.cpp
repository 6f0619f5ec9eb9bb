// The key-pair commands against a scripted token: how every value is cut
// into chunks in both suites, and the reply rules of the whole and the
// ranged reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/transport/commands/scripted_session_token.h"
#include "transport/commands/key_pair_reads.h"
#include "transport/commands/key_pair_writes.h"
#include "transport/protocol/token_status.h"

namespace {

using crypto_test::kDstu;
using crypto_test::kGost;
using crypto_test::Pattern;
using crypto_test::Reply;
using crypto_test::Request;
using crypto_test::SessionToken;

using Bytes = std::vector<uint8_t>;

// One key command: what it moves, and how to call it with the value to send
// (`sent`) or the place to receive it (`received`).
struct ChunkCase {
  const char* name;
  uint8_t command;
  uint32_t size;   // bytes moved (0: none)
  uint32_t first;  // first chunk asked for
  uint8_t option;  // ORed into every parameter byte
  bool incoming;   // the token sends the value
  std::function<TokenStatus(TokenConnection*, const Bytes& sent, Bytes& received)> run;
};

const Bytes kBlock = Pattern(kParameterBlockSize, 0x17);
const Bytes kKey = Pattern(kAgreementPublicKeySize, 0xA4);

Bytes Joined(size_t keySize) {
  Bytes value = kBlock;
  value.insert(value.end(), kKey.begin(), kKey.begin() + static_cast<long>(keySize));
  return value;
}

std::vector<ChunkCase> ChunkCases() {
  return {
      {"GenerateSigningKey", 0x24, 240, 0, 0x40, false,
       [](TokenConnection* c, const Bytes& v, Bytes&) {
         return WriteSigningParameters(c, v.data(), 0x40);
       }},
      {"GenerateAgreementKey", 0x25, 240, 0, 0x20, false,
       [](TokenConnection* c, const Bytes& v, Bytes&) {
         return WriteAgreementParameters(c, v.data(), 0x20);
       }},
      {"WriteSigningKey", 0x44, 304, 0, 0, false,
       [](TokenConnection* c, const Bytes& v, Bytes&) {
         return WriteParametersWithKey64(c, v.data(), v.data() + 240, 0);
       }},
      {"WriteAgreementKey", 0x45, 312, 0, 0, false,
       [](TokenConnection* c, const Bytes& v, Bytes&) {
         return WriteParametersWithKey72(c, v.data(), v.data() + 240, 0);
       }},
      {"ReadSigningParameters", 0x0F, 240, 0, 0, true,
       [](TokenConnection* c, const Bytes&, Bytes& out) {
         return ReadSigningParameters(c, out.data());
       }},
      {"ReadAgreementParameters", 0x11, 240, 0, 0, true,
       [](TokenConnection* c, const Bytes&, Bytes& out) {
         return ReadAgreementParameters(c, out.data());
       }},
      {"ReadSigningPublicKey", 0x0E, 64, 0, 0, true,
       [](TokenConnection* c, const Bytes&, Bytes& out) {
         return ReadSigningPublicKey(c, out.data());
       }},
      {"ReadAgreementPublicKey", 0x10, 72, 0, 0, true,
       [](TokenConnection* c, const Bytes&, Bytes& out) {
         return ReadAgreementPublicKey(c, out.data());
       }},
      {"ReadSigningParametersFromChunk1", 0x0F, 240, 1, 0, true,
       [](TokenConnection* c, const Bytes&, Bytes& out) {
         return ReadSigningParametersPart(c, 1, 0, out.data());
       }},
      {"ReadAgreementParametersFromChunk1", 0x11, 240, 1, 0, true,
       [](TokenConnection* c, const Bytes&, Bytes& out) {
         return ReadAgreementParametersPart(c, 1, 0, out.data());
       }},
      {"EraseSigningKey", 0x28, 0, 0, 0, false,
       [](TokenConnection* c, const Bytes&, Bytes&) { return EraseSigningKeyCommand(c); }},
      {"EraseAgreementKey", 0x29, 0, 0, 0, false,
       [](TokenConnection* c, const Bytes&, Bytes&) { return EraseAgreementKeyCommand(c); }},
  };
}

class KeyPairChunks : public ::testing::TestWithParam<uint32_t> {};

TEST_P(KeyPairChunks, EveryCommandCutsItsValueIntoPayloadChunksAtLevelTwo) {
  for (const ChunkCase& c : ChunkCases()) {
    SCOPED_TRACE(c.name);
    SessionToken token(GetParam(), GetParam() == kDstu ? 14 : 13);
    const size_t payload = token.payload();
    const Bytes value = c.size == 304 ? Joined(64) : c.size == 312 ? Joined(72) : kBlock;
    const Bytes tokenValue = Pattern(c.size, 0x6E);
    token.SetHandler([&](const Request& request, size_t) {
      Reply reply;
      const size_t offset = (request.parameter & 0x1F) * payload;
      if (c.incoming && offset < c.size) {
        reply.data.assign(
            tokenValue.begin() + static_cast<long>(offset),
            tokenValue.begin() + static_cast<long>(std::min<size_t>(offset + payload, c.size)));
      }
      return reply;
    });
    Bytes received(c.size, 0xEE);
    ASSERT_EQ(c.run(token.connection(), value, received), kStatusSuccess);

    const size_t chunks = c.size == 0 ? 1 : (c.size + payload - 1) / payload;
    ASSERT_EQ(token.requests().size(), chunks - c.first);
    for (size_t i = 0; i < token.requests().size(); ++i) {
      const Request& request = token.requests()[i];
      const size_t chunk = c.first + i;
      EXPECT_EQ(request.command, c.command);
      EXPECT_EQ(request.level, 2);
      EXPECT_TRUE(request.macOk);
      EXPECT_EQ(request.parameter, c.option | chunk);
      Bytes expected(payload, 0);
      if (!c.incoming && c.size != 0) {
        const size_t offset = chunk * payload;
        const size_t piece = std::min(payload, c.size - offset);
        std::copy_n(value.begin() + static_cast<long>(offset), piece, expected.begin());
      }
      EXPECT_EQ(request.data, expected) << "chunk " << chunk;
    }
    if (c.incoming) {
      // A ranged read leaves the bytes before its first chunk alone.
      const size_t skipped = c.first * payload;
      EXPECT_TRUE(std::all_of(received.begin(), received.begin() + static_cast<long>(skipped),
                              [](uint8_t b) { return b == 0xEE; }));
      EXPECT_TRUE(std::equal(received.begin() + static_cast<long>(skipped), received.end(),
                             tokenValue.begin() + static_cast<long>(skipped)));
    }
  }
}

TEST_P(KeyPairChunks, RangedReadBoundsAndCount) {
  SessionToken token(GetParam(), 14);
  const uint32_t payload = static_cast<uint32_t>(token.payload());
  const uint32_t chunks = (240 + payload - 1) / payload;
  token.SetHandler([](const Request&, size_t) { return Reply{}; });
  Bytes out(240);
  // Chunk 0 alone, as the hardware-crypto object asks for the curve's first words.
  EXPECT_EQ(ReadSigningParametersPart(token.connection(), 0, 1, out.data()), kStatusSuccess);
  EXPECT_EQ(token.requests().size(), 1u);
  // The last chunk, and a count that reaches past the block: up to its end.
  EXPECT_EQ(ReadAgreementParametersPart(token.connection(), chunks - 1, 9, out.data()),
            kStatusSuccess);
  EXPECT_EQ(token.requests().size(), 2u);
  EXPECT_EQ(token.requests().back().parameter, chunks - 1);
  // A first chunk at or past the end of the block: refused, nothing sent.
  for (uint32_t first : {chunks, chunks + 1, 0x40000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ReadSigningParametersPart(token.connection(), first, 0, out.data()),
              kStatusInvalidParameter);
    EXPECT_EQ(ReadAgreementParametersPart(token.connection(), first, 1, out.data()),
              kStatusInvalidParameter);
  }
  EXPECT_EQ(token.requests().size(), 2u);
}

TEST_P(KeyPairChunks, AFailedChunkEndsTheSequenceWithItsStatus) {
  SessionToken token(GetParam(), 14);
  token.SetHandler([](const Request&, size_t index) {
    Reply reply;
    if (index == 1) reply.status = kStatusBusy;  // not waited for
    return reply;
  });
  EXPECT_EQ(WriteSigningParameters(token.connection(), kBlock.data(), 0), kStatusBusy);
  EXPECT_EQ(token.requests().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Suites, KeyPairChunks, ::testing::Values(kGost, kDstu),
                         [](const auto& info) { return info.param == kDstu ? "Dstu" : "Gost"; });

}  // namespace
