// The key-wrap building blocks against a scripted token: the requests that
// CFB, the token's MAC and hash and the two wraps send, in order and byte
// for byte; the byte order of the MAC; in-place wraps; and the refusals that
// come before the reader mutex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/reader_mutex_holder.h"
#include "tests/transport/commands/scripted_session_token.h"
#include "transport/commands/token_cfb.h"
#include "transport/commands/token_digest.h"
#include "transport/commands/token_wrap.h"
#include "transport/protocol/token_status.h"
#include "transport/shared/shared_blocks.h"

namespace {

using crypto_test::kDstu;
using crypto_test::kGost;
using crypto_test::Pattern;
using crypto_test::Reply;
using crypto_test::Request;
using crypto_test::SessionToken;

constexpr uint8_t kGetRandom = 0x0A;
constexpr uint8_t kGetTransformResult = 0x22;
constexpr uint8_t kSetIv = 0x41;
constexpr uint8_t kTransform = 0x42;

// The scripted token's transform: every byte XORed with its position and a
// constant, whatever the unit size. Deterministic, so a wrap unwraps.
uint8_t Mask(size_t i) { return static_cast<uint8_t>(0xA7 ^ (i * 29)); }

const std::vector<uint8_t> kResult = Pattern(32, 0x01);

Reply Answer(const Request& request, size_t payload, size_t index) {
  Reply reply;
  switch (request.command) {
    case kGetRandom: {
      reply.data = Pattern(33, static_cast<uint8_t>(0x40 + 7 * index));
      reply.data[0] = 32;
      break;
    }
    case kTransform: {
      const size_t units = request.parameter & 0x3F;
      const size_t bytes = std::min(payload, units * 32);
      reply.data.assign(request.data.begin(), request.data.begin() + static_cast<long>(bytes));
      for (size_t i = 0; i < bytes; ++i) reply.data[i] ^= Mask(i);
      break;
    }
    case kGetTransformResult:
      reply.data = kResult;
      break;
    default:
      break;
  }
  return reply;
}

// The data field as a request carries `bytes`: at its start, zero after.
std::vector<uint8_t> Field(const std::vector<uint8_t>& bytes, size_t payload) {
  std::vector<uint8_t> field(payload, 0);
  std::copy(bytes.begin(), bytes.end(), field.begin());
  return field;
}

std::vector<uint8_t> Piece(const std::vector<uint8_t>& bytes, size_t offset, size_t length) {
  return {bytes.begin() + static_cast<long>(offset),
          bytes.begin() + static_cast<long>(offset + length)};
}

// A scripted token of the suite answering as Answer does.
std::unique_ptr<SessionToken> MakeToken(uint32_t flags, uint8_t version) {
  auto token = std::make_unique<SessionToken>(flags, version);
  SessionToken* raw = token.get();
  raw->SetHandler(
      [raw](const Request& request, size_t index) { return Answer(request, raw->payload(), index); });
  return token;
}

class WrapRequests : public ::testing::TestWithParam<uint32_t> {
 protected:
  uint8_t version() const { return GetParam() == kDstu ? 14 : 13; }
};

class OneToken : public WrapRequests {
 protected:
  OneToken() : owned_(MakeToken(GetParam(), version())), token_(*owned_) {}
  TokenConnection* connection() { return token_.connection(); }
  std::vector<uint8_t> Parameters() const {
    std::vector<uint8_t> parameters;
    for (const Request& request : token_.requests()) parameters.push_back(request.parameter);
    return parameters;
  }

  std::unique_ptr<SessionToken> owned_;
  SessionToken& token_;
};

// 36 bytes: four whole blocks and one whose first 4 bytes mask the tail;
// each register goes out alone, the rest of the data field zero; the
// ciphertext block becomes the next register.
TEST_P(OneToken, Cfb64SendsOneRegisterPerSegment) {
  const std::vector<uint8_t> iv = Pattern(8, 0x10);
  const std::vector<uint8_t> plain = Pattern(36, 0x20);
  std::vector<uint8_t> data = plain;
  ASSERT_EQ(TokenCfbEncrypt64(connection(), iv.data(), data.data(), 36, kCfbOption),
            kStatusSuccess);
  EXPECT_EQ(Parameters(), std::vector<uint8_t>(5, 0x41));
  std::vector<uint8_t> reg = iv;
  for (size_t block = 0; block < 5; ++block) {
    const Request& request = token_.requests()[block];
    EXPECT_EQ(request.command, kTransform);
    EXPECT_EQ(request.data, Field(reg, token_.payload())) << block;
    for (size_t i = 0; i < 8; ++i) reg[i] ^= Mask(i);
    const size_t size = std::min<size_t>(8, 36 - 8 * block);
    for (size_t i = 0; i < size; ++i) {
      EXPECT_EQ(data[8 * block + i], plain[8 * block + i] ^ reg[i]) << block << " " << i;
    }
    if (block + 1 < 5) reg = Piece(data, 8 * block, 8);  // the last segment is short
  }
  ASSERT_EQ(TokenCfbDecrypt64(connection(), iv.data(), data.data(), 36), kStatusSuccess);
  EXPECT_EQ(data, plain);
}

TEST_P(OneToken, Cfb256SendsOneThirtyTwoByteRegisterPerSegment) {
  const std::vector<uint8_t> iv = Pattern(32, 0x30);
  const std::vector<uint8_t> plain = Pattern(96, 0x40);
  std::vector<uint8_t> data = plain;
  ASSERT_EQ(TokenCfbEncrypt256(connection(), iv.data(), data.data(), 96, kCfbOption),
            kStatusSuccess);
  EXPECT_EQ(Parameters(), std::vector<uint8_t>(3, 0x41));
  EXPECT_EQ(token_.requests()[0].data, Field(iv, token_.payload()));
  EXPECT_EQ(token_.requests()[1].data, Field(Piece(data, 0, 32), token_.payload()));
  EXPECT_EQ(token_.requests()[2].data, Field(Piece(data, 32, 32), token_.payload()));
  ASSERT_EQ(TokenCfbDecrypt256(connection(), iv.data(), data.data(), 96, kCfbOption),
            kStatusSuccess);
  EXPECT_EQ(data, plain);
}

struct DigestCase {
  const char* name;
  bool mac;  // else the hash
  size_t length;
  // Transform parameters in order, per suite.
  std::vector<uint8_t> gost;
  std::vector<uint8_t> dstu;
};

// The MAC starts from a zero IV and sends pieces of 56 bytes; the hash sends
// no IV and pieces of as many 32-byte units as the data field holds. Each
// piece is zero past its data, and the result closes the sequence.
TEST_P(WrapRequests, DigestsSendTheirDataInWholeUnitsThenAskForTheResult) {
  const std::vector<DigestCase> cases = {
      {"mac 0", true, 0, {}, {}},
      {"mac 32", true, 32, {0xC4}, {0xC4}},
      {"mac 60", true, 60, {0xC7, 0xC1}, {0xC7, 0xC1}},
      {"mac 113", true, 113, {0xC7, 0xC7, 0xC1}, {0xC7, 0xC7, 0xC1}},
      {"hash 32", false, 32, {0xC1}, {0xC1}},
      {"hash 64", false, 64, {0xC1, 0xC1}, {0xC2}},
      {"hash 70", false, 70, {0xC1, 0xC1, 0xC1}, {0xC2, 0xC1}},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<SessionToken> owned = MakeToken(GetParam(), version());
    SessionToken& token = *owned;
    const std::vector<uint8_t> data = Pattern(c.length, 0x61);
    std::vector<uint8_t> out(32, 0xEE);
    const uint32_t status =
        c.mac ? TokenMac64(token.connection(), data.data(), static_cast<uint32_t>(c.length),
                           out.data(), kDigestOption)
              : TokenHash256(token.connection(), data.data(), static_cast<uint32_t>(c.length),
                             out.data(), kDigestOption);
    ASSERT_EQ(status, kStatusSuccess);
    const std::vector<uint8_t>& parameters = GetParam() == kDstu ? c.dstu : c.gost;
    const std::vector<Request>& requests = token.requests();
    const size_t first = c.mac ? 1 : 0;
    ASSERT_EQ(requests.size(), first + parameters.size() + 1);
    if (c.mac) {
      EXPECT_EQ(requests[0].command, kSetIv);
      EXPECT_EQ(requests[0].data, std::vector<uint8_t>(token.payload(), 0));
    }
    size_t offset = 0;
    for (size_t i = 0; i < parameters.size(); ++i) {
      const Request& request = requests[first + i];
      EXPECT_EQ(request.command, kTransform);
      EXPECT_EQ(request.parameter, parameters[i]) << i;
      const size_t unit = c.mac ? 8 : 32;
      const size_t bytes = std::min(c.length - offset, (parameters[i] & 0x3Fu) * unit);
      EXPECT_EQ(request.data, Field(Piece(data, offset, bytes), token.payload())) << i;
      offset += bytes;
    }
    EXPECT_EQ(offset, c.length);
    EXPECT_EQ(requests.back().command, kGetTransformResult);
    // The MAC is the result's first 4 bytes in the token's order.
    std::vector<uint8_t> expected = kResult;
    if (c.mac) std::fill(expected.begin() + 4, expected.end(), 0xEE);
    EXPECT_EQ(out, expected);
  }
}

struct WrapShape {
  const char* name;
  bool wide;
  uint8_t version;
  std::vector<uint8_t> commands;
};

// Random IV first, then the check value, then the inner and outer CFB; an
// unwrap runs the two decryptions, then the check value.
TEST_P(WrapRequests, WrapsSendTheirStepsInOrder) {
  const std::vector<uint8_t> inner44 = {kTransform, kTransform, kTransform, kTransform,
                                        kTransform};
  const std::vector<uint8_t> outer44(6, kTransform);
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::vector<uint8_t> mac = {kSetIv, kTransform, kGetTransformResult};
  const std::vector<uint8_t> hash = {kTransform, kGetTransformResult};
  struct Case {
    bool wide;
    uint8_t version;
    std::vector<uint8_t> wrap;
    std::vector<uint8_t> unwrap;
  };
  const Case cases[] = {
      {false, 10, join({{kGetRandom}, mac, inner44, outer44}), join({outer44, inner44, mac})},
      // Below version 10 one sample more is fetched after the IV is full.
      {false, 9, join({{kGetRandom, kGetRandom}, mac, inner44, outer44}),
       join({outer44, inner44, mac})},
      {true, 10, join({{kGetRandom}, hash, {kTransform, kTransform}, std::vector<uint8_t>(3, kTransform)}),
       join({std::vector<uint8_t>(3, kTransform), {kTransform, kTransform}, hash})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wide ? "96" : "44") + " v" + std::to_string(c.version));
    const std::unique_ptr<SessionToken> owned = MakeToken(GetParam(), c.version);
    SessionToken& token = *owned;
    const std::vector<uint8_t> key = Pattern(32, 0x77);
    std::vector<uint8_t> wrapped(c.wide ? 96 : 44);
    ASSERT_EQ(c.wide ? TokenWrapKey96(token.connection(), key.data(), wrapped.data())
                     : TokenWrapKey44(token.connection(), key.data(), wrapped.data()),
              kStatusSuccess);
    std::vector<uint8_t> commands;
    for (const Request& request : token.requests()) commands.push_back(request.command);
    EXPECT_EQ(commands, c.wrap);
    std::vector<uint8_t> out(32, 0xEE);
    const size_t before = token.requests().size();
    ASSERT_EQ(c.wide ? TokenUnwrapKey96(token.connection(), wrapped.data(), out.data())
                     : TokenUnwrapKey44(token.connection(), wrapped.data(), out.data()),
              kStatusSuccess);
    EXPECT_EQ(out, key);
    commands.clear();
    for (size_t i = before; i < token.requests().size(); ++i) {
      commands.push_back(token.requests()[i].command);
    }
    EXPECT_EQ(commands, c.unwrap);
    // One unit with 0x40 for CFB, 0xC0 with the unit count for the check value.
    for (const Request& request : token.requests()) {
      if (request.command != kTransform) continue;
      EXPECT_TRUE(request.parameter == 0x41 || (request.parameter & 0xC0) == 0xC0)
          << int{request.parameter};
    }
  }
}

// The key may be the wrap's own buffer: it is taken before the random bytes
// are written, and the unwrap reads the whole wrap before it writes the key.
TEST_P(OneToken, WrapsWorkInPlace) {
  const std::vector<uint8_t> key = Pattern(32, 0x3D);
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "96" : "44");
    std::vector<uint8_t> buffer(wide ? 96 : 44, 0);
    std::copy(key.begin(), key.end(), buffer.begin());
    ASSERT_EQ(wide ? TokenWrapKey96(connection(), buffer.data(), buffer.data())
                   : TokenWrapKey44(connection(), buffer.data(), buffer.data()),
              kStatusSuccess);
    ASSERT_EQ(wide ? TokenUnwrapKey96(connection(), buffer.data(), buffer.data())
                   : TokenUnwrapKey44(connection(), buffer.data(), buffer.data()),
              kStatusSuccess);
    EXPECT_EQ(Piece(buffer, 0, 32), key);
  }
}

// A check value that differs answers 29 and leaves the key buffer as it was.
TEST_P(OneToken, UnwrapWithAnotherCheckValueIsRefused) {
  const std::vector<uint8_t> key = Pattern(32, 0x4C);
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "96" : "44");
    std::vector<uint8_t> wrapped(wide ? 96 : 44);
    ASSERT_EQ(wide ? TokenWrapKey96(connection(), key.data(), wrapped.data())
                   : TokenWrapKey44(connection(), key.data(), wrapped.data()),
              kStatusSuccess);
    // Only the check value's last byte differs: every byte is compared.
    const size_t last = wide ? 31 : 3;
    token_.SetHandler([this, last](const Request& request, size_t index) {
      Reply reply = Answer(request, token_.payload(), index);
      if (request.command == kGetTransformResult) reply.data[last] ^= 1;
      return reply;
    });
    std::vector<uint8_t> out(32, 0xEE);
    EXPECT_EQ(wide ? TokenUnwrapKey96(connection(), wrapped.data(), out.data())
                   : TokenUnwrapKey44(connection(), wrapped.data(), out.data()),
              kStatusInvalidChecksum);
    EXPECT_EQ(out, std::vector<uint8_t>(32, 0xEE));
    token_.SetHandler(
        [this](const Request& request, size_t index) { return Answer(request, token_.payload(), index); });
  }
}

// A missing required pointer is refused with 8 before the reader mutex, so
// the answer comes even while another thread holds it; with every pointer
// given the same call waits and answers 24. Nothing is sent either way.
TEST_P(OneToken, MissingPointersAreRefusedBeforeTheMutex) {
  uint8_t in[96] = {};
  uint8_t out[96] = {};
  TokenConnection* c = connection();
  using Call = std::function<TokenStatus(TokenConnection*, const uint8_t*, uint8_t*)>;
  const std::vector<std::pair<const char*, Call>> calls = {
      {"cfb64", [](TokenConnection* k, const uint8_t* i, uint8_t* o) {
         return TokenCfbEncrypt64(k, i, o, 8, kCfbOption);
       }},
      {"cfb64 decrypt",
       [](TokenConnection* k, const uint8_t* i, uint8_t* o) { return TokenCfbDecrypt64(k, i, o, 8); }},
      {"cfb256", [](TokenConnection* k, const uint8_t* i, uint8_t* o) {
         return TokenCfbEncrypt256(k, i, o, 32, kCfbOption);
       }},
      {"cfb256 decrypt", [](TokenConnection* k, const uint8_t* i, uint8_t* o) {
         return TokenCfbDecrypt256(k, i, o, 32, kCfbOption);
       }},
      {"mac", [](TokenConnection* k, const uint8_t* i, uint8_t* o) {
         return TokenMac64(k, i, 32, o, kDigestOption);
       }},
      {"hash", [](TokenConnection* k, const uint8_t* i, uint8_t* o) {
         return TokenHash256(k, i, 32, o, kDigestOption);
       }},
      {"wrap44", [](TokenConnection* k, const uint8_t* i, uint8_t* o) { return TokenWrapKey44(k, i, o); }},
      {"unwrap44",
       [](TokenConnection* k, const uint8_t* i, uint8_t* o) { return TokenUnwrapKey44(k, i, o); }},
      {"wrap96", [](TokenConnection* k, const uint8_t* i, uint8_t* o) { return TokenWrapKey96(k, i, o); }},
      {"unwrap96",
       [](TokenConnection* k, const uint8_t* i, uint8_t* o) { return TokenUnwrapKey96(k, i, o); }},
  };
  SetNamedMutexWaitForTesting(1);
  {
    ReaderMutexHolder holder(token_.mutexName());
    ASSERT_TRUE(holder.held());
    for (const auto& [name, call] : calls) {
      SCOPED_TRACE(name);
      EXPECT_EQ(call(nullptr, in, out), kStatusInvalidParameter);
      EXPECT_EQ(call(c, nullptr, out), kStatusInvalidParameter);
      EXPECT_EQ(call(c, in, nullptr), kStatusInvalidParameter);
      EXPECT_EQ(call(c, in, out), kStatusBusy);
    }
    // No data is needed for nothing to do; the lock still is.
    EXPECT_EQ(TokenCfbEncrypt64(c, in, nullptr, 0, kCfbOption), kStatusBusy);
    EXPECT_EQ(TokenMac64(c, nullptr, 0, out, kDigestOption), kStatusBusy);
  }
  SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
  EXPECT_TRUE(token_.requests().empty());
  EXPECT_EQ(std::vector<uint8_t>(out, out + 96), std::vector<uint8_t>(96, 0));
}

std::string SuiteName(const ::testing::TestParamInfo<uint32_t>& info) {
  return info.param == kDstu ? "Dstu" : "Gost";
}
INSTANTIATE_TEST_SUITE_P(Suites, WrapRequests, ::testing::Values(kGost, kDstu), SuiteName);
INSTANTIATE_TEST_SUITE_P(Suites, OneToken, ::testing::Values(kGost, kDstu), SuiteName);

}  // namespace
