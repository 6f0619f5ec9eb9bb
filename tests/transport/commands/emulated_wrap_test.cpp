// The key wraps end to end against emulated tokens behind the in-process
// PC/SC service: CFB against a host-side reference on the public ciphers,
// the wrap formats taken apart on the host, a wrap made on one token and
// unwrapped on its agreement peer, every changed byte refused, every failed
// step releasing the reader mutex, and the mutex held across every wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/kalyna.h"
#include "platform/named_mutex.h"
#include "tests/common/reader_mutex_holder.h"
#include "tests/transport/commands/scripted_session_token.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/token_dstu4145.h"
#include "transport/commands/token_agreement.h"
#include "transport/commands/token_cfb.h"
#include "transport/commands/token_digest.h"
#include "transport/commands/token_transform.h"
#include "transport/commands/token_wrap.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_status.h"

namespace {

using crypto_test::Pattern;
using token_emulator::EmulatedToken;
using token_emulator::Fault;
using token_emulator::FaultKind;
using token_emulator::Suite;
using token_emulator::TokenConfig;
using Bytes = std::vector<uint8_t>;

const Bytes kKeyA = Pattern(31, 0x61);
const Bytes kKeyB = Pattern(31, 0x83);
const Bytes kKeyBlock = Pattern(32, 0x0F);

// The token's transform units on the host: GOST 28147-89 (default table)
// and Kalyna-256/256, both ECB under a 32-byte key.
void Encipher(const Bytes& key, uint8_t* unit, size_t size) {
  if (size == 8) {
    Gost28147Context gost = {};
    Gost28147SetParam(&gost, DefaultDKE, kGost28147ParamDke);
    Gost28147SetParam(&gost, key.data(), kGost28147ParamKey);
    Gost28147EncryptEcb(unit, 1, &gost);
    return;
  }
  KalynaContext* kalyna = KalynaNew();
  const uint32_t bits = 256;
  KalynaSetParam(kalyna, &bits, 2);
  KalynaSetParam(kalyna, &bits, 3);
  KalynaSetParam(kalyna, key.data(), 4);
  KalynaEncryptEcb(unit, 1, kalyna);
  KalynaFree(kalyna);
}

// Plain CFB with segments of the unit size, the last one possibly short.
Bytes ReferenceCfb(const Bytes& key, size_t unit, const uint8_t* iv, Bytes data, bool decrypt) {
  Bytes reg(iv, iv + unit);
  for (size_t done = 0; done < data.size(); done += unit) {
    Encipher(key, reg.data(), unit);
    const size_t size = std::min(unit, data.size() - done);
    for (size_t i = 0; i < size; ++i) {
      const uint8_t in = data[done + i];
      data[done + i] ^= reg[i];
      reg[i] = decrypt ? in : data[done + i];
    }
  }
  return data;
}

std::string ReaderName(size_t index) {
  static const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return "ZVT V.Tok Nerit-1C wrap " + std::to_string(stamp) + " " + std::to_string(index);
}

// Emulated tokens in readers of their own; connections share each token's
// session.
class EmulatedWrap : public ::testing::TestWithParam<Suite> {
 protected:
  void TearDown() override {
    for (TokenConnection* connection : connections_) CloseConnection(connection);
  }

  bool dstu() const { return GetParam() == Suite::kDstu; }

  size_t AddToken(const Bytes& agreementKey = {}) {
    TokenConfig config;
    config.suite = GetParam();
    config.version = dstu() ? 14 : 13;
    config.crypto.agreementKey = agreementKey;
    const size_t index = tokens_.size();
    tokens_.push_back(std::make_unique<EmulatedToken>(config));
    cards_.push_back(std::make_unique<fake_pcsc::EmulatedCard>(*tokens_.back()));
    pcsc_.AddReader(ReaderName(index), cards_.back().get());
    tokens_.back()->OpenSession(SessionKey(index).data());
    return index;
  }

  TokenConnection* Connect(size_t index) {
    TokenConnection* connection = OpenReaderContext(static_cast<uint32_t>(index));
    EXPECT_NE(connection, nullptr);
    if (connection == nullptr) return nullptr;
    connection->flags = dstu() ? kDstuSuiteFlag : 0;
    connection->version = dstu() ? 14 : 13;
    std::memcpy(connection->sessionKey, SessionKey(index).data(), kSessionKeySize);
    connection->sessionOpen = 1;
    connections_.push_back(connection);
    return connection;
  }

  std::string MutexName(size_t index) const {
    char name[kReaderMutexNameSize];
    return BuildReaderMutexName(name, ReaderName(index).c_str());
  }

  static Bytes SessionKey(size_t index) {
    return Pattern(32, static_cast<uint8_t>(0x11 * (index + 1)));
  }

  EmulatedToken& token(size_t i) { return *tokens_[i]; }

  fake_pcsc::FakePcsc pcsc_;
  std::vector<std::unique_ptr<EmulatedToken>> tokens_;
  std::vector<std::unique_ptr<fake_pcsc::EmulatedCard>> cards_;
  std::vector<TokenConnection*> connections_;
};

// One form of wrap: its size and its two calls.
struct Form {
  const char* name;
  size_t size;
  TokenStatus (*wrap)(TokenConnection*, const uint8_t*, uint8_t*);
  TokenStatus (*unwrap)(TokenConnection*, const uint8_t*, uint8_t*);
};
const Form kForms[] = {{"44", kKeyWrap44Size, TokenWrapKey44, TokenUnwrapKey44},
                       {"96", kKeyWrap96Size, TokenWrapKey96, TokenUnwrapKey96}};

// CFB under a loaded key block is plain CFB over the token's cipher, for
// whole and short last segments, and decryption inverts it.
TEST_P(EmulatedWrap, CfbIsPlainCfbOverTheTokensCipher) {
  TokenConnection* connection = Connect(AddToken());
  struct Case {
    size_t unit;
    size_t length;
  };
  const Case cases[] = {{8, 0},  {8, 1},  {8, 8},   {8, 13},  {8, 36},
                        {8, 44}, {8, 64}, {32, 32}, {32, 40}, {32, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit) + "/" + std::to_string(c.length));
    const Bytes iv = Pattern(c.unit, static_cast<uint8_t>(0x90 + c.length));
    const Bytes plain = Pattern(c.length, 0x2B);
    Bytes data = plain;
    const uint32_t length = static_cast<uint32_t>(c.length);
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    token(0).ClearLog();
    ASSERT_EQ(c.unit == 8 ? TokenCfbEncrypt64(connection, iv.data(), data.data(), length, kCfbOption)
                          : TokenCfbEncrypt256(connection, iv.data(), data.data(), length, kCfbOption),
              kStatusSuccess);
    EXPECT_EQ(data, ReferenceCfb(kKeyBlock, c.unit, iv.data(), plain, false));
    EXPECT_EQ(token(0).Log().size(), (c.length + c.unit - 1) / c.unit);
    ASSERT_EQ(c.unit == 8 ? TokenCfbDecrypt64(connection, iv.data(), data.data(), length)
                          : TokenCfbDecrypt256(connection, iv.data(), data.data(), length, kCfbOption),
              kStatusSuccess);
    EXPECT_EQ(data, plain);
  }
}

// The MAC and the hash are the token's closing results: the GOST MAC-32 and
// the Kalyna MAC-256 of the zero-padded data, in the token's byte order.
TEST_P(EmulatedWrap, MacAndHashAreTheTokensResults) {
  TokenConnection* connection = Connect(AddToken());
  for (const size_t length : {32u, 60u, 64u, 100u}) {
    SCOPED_TRACE(length);
    const Bytes data = Pattern(length, 0x5D);
    Bytes padded = data;
    padded.resize((length + 7) / 8 * 8, 0);
    uint8_t mac[4];
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    ASSERT_EQ(TokenMac64(connection, data.data(), static_cast<uint32_t>(length), mac,
                         kDigestOption),
              kStatusSuccess);
    Gost28147Context gost = {};
    Gost28147SetParam(&gost, DefaultDKE, kGost28147ParamDke);
    Gost28147SetParam(&gost, kKeyBlock.data(), kGost28147ParamKey);
    uint8_t expected[4];
    ASSERT_EQ(Gost28147Mac(padded.data(), static_cast<uint32_t>(padded.size()), &gost), 1);
    ASSERT_EQ(Gost28147GetParam(&gost, expected, kGost28147ParamMac), 1);
    EXPECT_EQ(Bytes(mac, mac + 4), Bytes(expected, expected + 4));

    padded = data;
    padded.resize((length + 31) / 32 * 32, 0);
    uint8_t hash[32];
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    ASSERT_EQ(TokenHash256(connection, data.data(), static_cast<uint32_t>(length), hash,
                           kDigestOption),
              kStatusSuccess);
    KalynaContext* kalyna = KalynaNew();
    const uint32_t bits = 256;
    uint8_t value[32];
    KalynaSetParam(kalyna, &bits, 2);
    KalynaSetParam(kalyna, &bits, 3);
    KalynaSetParam(kalyna, kKeyBlock.data(), 4);
    ASSERT_EQ(KalynaMac(padded.data(), 8 * padded.size(), kalyna), 1);
    KalynaSetParam(kalyna, &bits, 6);
    KalynaGetParam(kalyna, value, 7);
    KalynaFree(kalyna);
    EXPECT_EQ(Bytes(hash, hash + 32), Bytes(value, value + 32));
  }
}

// Taken apart on the host: the outer CFB under the fixed IV, the reversal,
// the inner CFB under the random IV, and the token's check value of the key.
TEST_P(EmulatedWrap, WrapFormatsTakeApartOnTheHost) {
  TokenConnection* connection = Connect(AddToken());
  const Bytes key = Pattern(32, 0xC5);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const bool wide = form.size == kKeyWrap96Size;
    const size_t unit = wide ? 32 : 8;
    Bytes wrapped(form.size);
    Bytes again(form.size);
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    ASSERT_EQ(form.wrap(connection, key.data(), wrapped.data()), kStatusSuccess);
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    ASSERT_EQ(form.wrap(connection, key.data(), again.data()), kStatusSuccess);
    EXPECT_NE(wrapped, again);  // a fresh random IV each time

    Bytes t2 = ReferenceCfb(kKeyBlock, unit, wide ? kWrapIv96 : kWrapIv44, wrapped, true);
    std::reverse(t2.begin(), t2.end());
    const Bytes inner = ReferenceCfb(kKeyBlock, unit, t2.data(),
                                     Bytes(t2.begin() + static_cast<long>(unit), t2.end()), true);
    EXPECT_EQ(Bytes(inner.begin(), inner.begin() + 32), key);
    Bytes check(32);
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    ASSERT_EQ(wide ? TokenHash256(connection, key.data(), 32, check.data(), kDigestOption)
                   : TokenMac64(connection, key.data(), 32, check.data(), kDigestOption),
              kStatusSuccess);
    check.resize(wide ? 32 : 4);
    EXPECT_EQ(Bytes(inner.begin() + 32, inner.end()), check);
  }
}

struct PeerCase {
  size_t form;
  uint8_t option;
};

// Each token agrees with the other's public key: a wrap made on A unwraps
// on B to the same key; under other keying data B refuses it with 29.
TEST_P(EmulatedWrap, WrapOnOneTokenUnwrapsOnItsPeer) {
  if (!token_emulator::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here";
  TokenConnection* a = Connect(AddToken(kKeyA));
  TokenConnection* b = Connect(AddToken(kKeyB));
  uint8_t publicA[72];
  uint8_t publicB[72];
  ASSERT_TRUE(token_emulator::Dstu4145PublicKey(6, kKeyA.data(), kKeyA.size(), publicA));
  ASSERT_TRUE(token_emulator::Dstu4145PublicKey(6, kKeyB.data(), kKeyB.size(), publicB));
  const Bytes keying = Pattern(8, 0x71);
  const Bytes otherKeying = Pattern(8, 0x72);
  const Bytes key = Pattern(32, 0xE1);
  const PeerCase cases[] = {{0, 0}, {0, 0x80}, {0, 0xC0}, {1, 0}, {1, 0x80}};
  for (const PeerCase& c : cases) {
    const Form& form = kForms[c.form];
    SCOPED_TRACE(std::string(form.name) + " option " + std::to_string(c.option));
    Bytes wrapped(form.size);
    ASSERT_EQ(SendAgreementMessage(a, publicB, keying.data(), 8, c.option), kStatusSuccess);
    ASSERT_EQ(form.wrap(a, key.data(), wrapped.data()), kStatusSuccess);

    Bytes out(32, 0xEE);
    ASSERT_EQ(SendAgreementMessage(b, publicA, keying.data(), 8, c.option), kStatusSuccess);
    ASSERT_EQ(form.unwrap(b, wrapped.data(), out.data()), kStatusSuccess);
    EXPECT_EQ(out, key);

    out.assign(32, 0xEE);
    ASSERT_EQ(SendAgreementMessage(b, publicA, otherKeying.data(), 8, c.option), kStatusSuccess);
    EXPECT_EQ(form.unwrap(b, wrapped.data(), out.data()), kStatusInvalidChecksum);
    EXPECT_EQ(out, Bytes(32, 0xEE));
  }
}

// Any one byte changed anywhere in a wrap: 29, and the key buffer as it was.
TEST_P(EmulatedWrap, EveryChangedByteIsRefused) {
  TokenConnection* connection = Connect(AddToken());
  const Bytes key = Pattern(32, 0x19);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Bytes wrapped(form.size);
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    ASSERT_EQ(form.wrap(connection, key.data(), wrapped.data()), kStatusSuccess);
    for (size_t position = 0; position < form.size; ++position) {
      SCOPED_TRACE(position);
      Bytes changed = wrapped;
      changed[position] ^= static_cast<uint8_t>(1u << (position % 8));
      Bytes out(32, 0xEE);
      ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
      EXPECT_EQ(form.unwrap(connection, changed.data(), out.data()), kStatusInvalidChecksum);
      EXPECT_EQ(out, Bytes(32, 0xEE));
    }
    Bytes out(32);
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    ASSERT_EQ(form.unwrap(connection, wrapped.data(), out.data()), kStatusSuccess);
    EXPECT_EQ(out, key);
  }
}

// One operation of this family on prepared buffers; answers its status.
struct Operation {
  const char* name;
  std::function<TokenStatus(TokenConnection*, Bytes& in, Bytes& out)> run;
  size_t inSize;
  size_t outSize;
  bool outputKept;  // a failure leaves the output as it was
};

std::vector<Operation> Operations() {
  return {
      {"wrap44", [](TokenConnection* c, Bytes& in, Bytes& out) {
         return TokenWrapKey44(c, in.data(), out.data());
       }, 32, 44, true},
      {"unwrap44", [](TokenConnection* c, Bytes& in, Bytes& out) {
         return TokenUnwrapKey44(c, in.data(), out.data());
       }, 44, 32, true},
      {"wrap96", [](TokenConnection* c, Bytes& in, Bytes& out) {
         return TokenWrapKey96(c, in.data(), out.data());
       }, 32, 96, true},
      {"unwrap96", [](TokenConnection* c, Bytes& in, Bytes& out) {
         return TokenUnwrapKey96(c, in.data(), out.data());
       }, 96, 32, true},
      {"mac", [](TokenConnection* c, Bytes& in, Bytes& out) {
         return TokenMac64(c, in.data(), 60, out.data(), kDigestOption);
       }, 60, 4, true},
      {"hash", [](TokenConnection* c, Bytes& in, Bytes& out) {
         return TokenHash256(c, in.data(), 70, out.data(), kDigestOption);
       }, 70, 32, true},
      {"cfb64", [](TokenConnection* c, Bytes& in, Bytes&) {
         return TokenCfbEncrypt64(c, kWrapIv44, in.data(), 36, kCfbOption);
       }, 36, 0, false},
      {"cfb256", [](TokenConnection* c, Bytes& in, Bytes&) {
         return TokenCfbDecrypt256(c, kWrapIv96, in.data(), 64, kCfbOption);
       }, 64, 0, false},
  };
}

// A failure at any step is answered at once, unchanged: no later step is
// sent, nothing is repeated, the output is untouched and the reader mutex is
// free again. Unwraps here fail their check value when nothing else fails.
TEST_P(EmulatedWrap, FailureAtEveryStepReleasesTheMutex) {
  const size_t index = AddToken();
  TokenConnection* connection = Connect(index);
  struct Injected {
    FaultKind kind;
    uint8_t value;
    TokenStatus answer;
  };
  const Injected faults[] = {{FaultKind::kForceStatus, kStatusKeyAbsent, kStatusKeyAbsent},
                             {FaultKind::kDropReply, 0, kStatusSendFailed},
                             {FaultKind::kWrongMac, 0, kStatusCorruptedRequest}};
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    Bytes in = Pattern(operation.inSize, 0x3A);
    Bytes out(operation.outSize, 0xEE);
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    token(index).ClearLog();
    const TokenStatus clean = operation.run(connection, in, out);
    ASSERT_TRUE(clean == kStatusSuccess || clean == kStatusInvalidChecksum) << clean;
    EXPECT_TRUE(ReaderMutexIsFree(MutexName(index)));
    const size_t steps = token(index).Log().size();
    ASSERT_GT(steps, 0u);
    for (const Injected& fault : faults) {
      for (size_t step = 0; step < steps; ++step) {
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault.kind)) + " at step " +
                     std::to_string(step));
        in = Pattern(operation.inSize, 0x3A);
        out.assign(operation.outSize, 0xEE);
        ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
        token(index).ClearLog();
        token(index).InjectFault(
            Fault{fault.kind, token_emulator::kAnyCommand, static_cast<unsigned>(step), 1,
                  fault.value});
        EXPECT_EQ(operation.run(connection, in, out), fault.answer);
        token(index).ClearFaults();
        EXPECT_EQ(token(index).Log().size(), step + 1);
        if (operation.outputKept) {
          EXPECT_EQ(out, Bytes(operation.outSize, 0xEE));
        }
        EXPECT_TRUE(ReaderMutexIsFree(MutexName(index)));
      }
    }
  }
}

// Another thread takes the reader mutex whenever it can and notes how far
// the token's log had come: never between two steps of a wrap or an unwrap.
TEST_P(EmulatedWrap, TheMutexIsHeldFromTheFirstStepToTheLast) {
  const size_t index = AddToken();
  TokenConnection* connection = Connect(index);
  const Bytes key = Pattern(32, 0x6E);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    // The steps of one wrap and of one unwrap, alone.
    Bytes wrapped(form.size);
    Bytes out(32);
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    token(index).ClearLog();
    ASSERT_EQ(form.wrap(connection, key.data(), wrapped.data()), kStatusSuccess);
    const size_t wrapSteps = token(index).Log().size();
    ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
    token(index).ClearLog();
    ASSERT_EQ(form.unwrap(connection, wrapped.data(), out.data()), kStatusSuccess);
    const size_t unwrapSteps = token(index).Log().size();
    // Each round: key block, wrap, key block, unwrap.
    const size_t round = 2 + wrapSteps + unwrapSteps;

    token(index).ClearLog();
    std::atomic<bool> stop{false};
    std::vector<size_t> taken;  // log sizes seen while holding the mutex
    std::thread prober([&] {
      NamedMutex* mutex = OpenNamedMutex(MutexName(index).c_str());
      while (mutex != nullptr && !stop.load()) {
        if (WaitNamedMutex(mutex, 0) <= kMutexAbandoned) {
          taken.push_back(token(index).Log().size());
          ReleaseNamedMutex(mutex);
        }
        std::this_thread::yield();
      }
      CloseNamedMutex(mutex);
    });
    for (int i = 0; i < 20; ++i) {
      ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
      ASSERT_EQ(form.wrap(connection, key.data(), wrapped.data()), kStatusSuccess);
      ASSERT_EQ(SetKeyBlock32(connection, kKeyBlock.data()), kStatusSuccess);
      ASSERT_EQ(form.unwrap(connection, wrapped.data(), out.data()), kStatusSuccess);
      EXPECT_EQ(out, key);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    prober.join();

    // Inside a round, the mutex is free only right after a key block or
    // after an operation's last step.
    size_t inside = 0;
    for (const size_t position : taken) {
      const size_t offset = position % round;
      const bool between = offset == 0 || offset == 1 || offset == 1 + wrapSteps ||
                           offset == 2 + wrapSteps;
      if (!between) ++inside;
    }
    EXPECT_EQ(inside, 0u) << "of " << taken.size();
    EXPECT_FALSE(taken.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Suites, EmulatedWrap, ::testing::Values(Suite::kGost, Suite::kDstu),
                         [](const auto& info) {
                           return std::string(info.param == Suite::kDstu ? "Dstu" : "Gost");
                         });

}  // namespace
