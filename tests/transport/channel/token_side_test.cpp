// The emulated token's side of the commands of this layer, checked against
// the host's side: protection made by one is accepted by the other, the
// journal and the state query as the token answers them, and its version
// gates.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/token_protection.h"
#include "tools/token-emulator/token_queries.h"
#include "transport/channel/block_protection.h"
#include "transport/protocol/token_status.h"

namespace te = token_emulator;

namespace {

// Pits the emulated token's own block protection against the host's ProtectBlock and VerifyBlock
// in both suites, then talks to whole emulated tokens through command APDUs. Each row of kSuites
// pairs the host's view of a suite with the token's, and most tests run over both rows. Request
// builds a plain block, which a test may protect and damage before Token::Exchange sends it and
// rebuilds the reply as the host would see it. The journal and version tests use the GOST row
// alone, with plain requests of 64 bytes.
struct Suite {
  const char* name;
  te::Suite suite;
  uint8_t version;
  // The host functions choose the suite by these flags and the token functions by the layout, so a
  // row must keep the two matching.
  uint32_t flags;
  te::BlockLayout layout;
};

// Both versions are at least 11, the first that answers GetState, so the tests that run over this
// table can use that command in either suite.
const Suite kSuites[] = {
    {"gost", te::Suite::kGost, 13, 0, te::kGostBlock},
    {"dstu", te::Suite::kDstu, 14, kDstuSuiteFlag, te::kDstuBlock},
};

// Bytes wrap modulo 256: Key(1) starts 3, 14, 25 and Key(2) starts 6, 17, 28. Neighbouring seeds
// therefore differ in every byte.
std::vector<uint8_t> Key(uint8_t seed) {
  std::vector<uint8_t> key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(seed * 3 + 11 * i);
  return key;
}

// Only byte 0 has a meaning here; the level in byte 2 is pattern data (0x6F) until a test or
// ProtectBlock sets it.
SecureBlock Pattern(uint8_t direction) {
  SecureBlock block;
  for (size_t i = 0; i < sizeof(block.bytes); ++i) block.bytes[i] = static_cast<uint8_t>(0x5D + 9 * i);
  block.bytes[0] = direction;
  return block;
}

// Each side opens what the other sealed, at both protected levels, and
// refuses it under another key.
TEST(TokenSideProtection, AgreesWithTheHost) {
  const std::vector<uint8_t> key = Key(1);
  const std::vector<uint8_t> other = Key(2);
  for (const Suite& s : kSuites) {
    for (uint8_t level : {kLevelMac, kLevelMacAndEncryption}) {
      SCOPED_TRACE(testing::Message() << s.name << " level " << int(level));
      const SecureBlock plainRequest = Pattern(kDirectionRequest);
      SecureBlock request = plainRequest;
      ASSERT_EQ(ProtectBlock(s.flags, &request, level, key.data()), kStatusSuccess);
      // Opened as a copy, so that the attempt under the wrong key cannot disturb the block opened
      // next.
      SecureBlock refused = request;
      EXPECT_FALSE(te::OpenRequest(s.layout, refused.bytes, other.data()));
      ASSERT_TRUE(te::OpenRequest(s.layout, request.bytes, key.data()));
      // The comparison covers the data field alone, which starts at byte 4, and leaves the header
      // out.
      EXPECT_EQ(0, std::memcmp(request.bytes + 4, plainRequest.bytes + 4, s.layout.dataSize));

      const SecureBlock plainReply = Pattern(kDirectionReply);
      SecureBlock reply = plainReply;
      // SealReply has no level parameter, unlike ProtectBlock; it has to find the level in the
      // block's header.
      reply.bytes[2] = level;
      te::SealReply(s.layout, reply.bytes, key.data());
      // A signed reply keeps its data readable, while an enciphered one must differ from the plain
      // data. Checking both directions shows that the level was really applied.
      EXPECT_EQ(std::memcmp(reply.bytes + 4, plainReply.bytes + 4, s.layout.dataSize) == 0,
                level == kLevelMac);
      refused = reply;
      EXPECT_EQ(VerifyBlock(s.flags, other.data(), &refused), kStatusCorruptedRequest);
      ASSERT_EQ(VerifyBlock(s.flags, key.data(), &reply), kStatusSuccess);
      EXPECT_EQ(0, std::memcmp(reply.bytes + 4, plainReply.bytes + 4, s.layout.dataSize));
    }
  }
}

// A token in a reader: powered, answering command APDUs.
class Token {
 public:
  explicit Token(const te::TokenConfig& config) : token(config) { token.PowerOn(); }

  // Sends the block (its size by the suite) and answers the reply block,
  // direction 2 in front, as the host copies it in.
  SecureBlock Exchange(const SecureBlock& request, size_t size) {
    // The direction byte never goes on the wire. A 64-byte block gives a length byte of 63, then
    // bytes 1 to 63, then a closing 66.
    std::vector<uint8_t> apdu = {0xFF, 0x14, 0x00, 0x00, static_cast<uint8_t>(size - 1)};
    apdu.insert(apdu.end(), request.bytes + 1, request.bytes + size);
    apdu.push_back(static_cast<uint8_t>(size + 2));
    const std::vector<uint8_t> response = token.Transmit(apdu.data(), apdu.size());
    SecureBlock reply = {};
    // The response is the block without its direction byte plus a two-byte status word: 63 + 2 =
    // 65 for a 64-byte block. On any other size the failure is recorded and nothing is copied, so
    // a short response is not read past its end.
    EXPECT_EQ(response.size(), size + 1);
    if (response.size() == size + 1) std::memcpy(reply.bytes + 1, response.data(), size - 1);
    reply.bytes[0] = kDirectionReply;
    return reply;
  }

  // Takes the status straight from the reply without VerifyBlock, so a refusal can be read even
  // where the request used a key the token does not hold.
  uint8_t Status(const SecureBlock& request, size_t size) {
    const SecureBlock reply = Exchange(request, size);
    return BlockStatus(&reply);
  }

  te::EmulatedToken token;
};

// The version is passed apart from the suite row so that tests can go below the row's own.
// GetState must give the state byte 0x21 back as its first data byte.
te::TokenConfig Config(const Suite& s, uint8_t version) {
  te::TokenConfig config;
  config.suite = s.suite;
  config.version = version;
  config.stateByte = 0x21;
  return config;
}

SecureBlock Request(TokenCommand command, uint8_t parameter = 0) {
  SecureBlock block;
  StartRequest(&block, command, kLevelNone, parameter);
  return block;
}

// Protected requests are checked under the session key, or under an
// all-zero key while there is no session; a corrupted one answers 40.
TEST(TokenSideProtection, ChecksProtectedRequests) {
  const std::vector<uint8_t> session = Key(7);
  const std::vector<uint8_t> zero(32, 0);
  for (const Suite& s : kSuites) {
    SCOPED_TRACE(s.name);
    Token t(Config(s, s.version));
    const size_t size = SecureBlockSize(s.flags);
    struct Case {
      bool sessionOpen;
      const std::vector<uint8_t>* key;
      int corruptByte;  // -1: none
      uint8_t status;
    };
    // The first four rows cross the session state with the key used. The last three damage a
    // correctly keyed request at the first data byte, at byte 40 and at the block's last byte.
    const Case cases[] = {
        {false, &zero, -1, kStatusSuccess},
        {false, &session, -1, kStatusCorruptedRequest},
        {true, &session, -1, kStatusSuccess},
        {true, &zero, -1, kStatusCorruptedRequest},
        {true, &session, 4, kStatusCorruptedRequest},
        {true, &session, 40, kStatusCorruptedRequest},
        {true, &session, static_cast<int>(size - 1), kStatusCorruptedRequest},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.sessionOpen << " byte " << c.corruptByte);
      // One token serves all the cases, so each sets the session state it needs instead of relying
      // on the case before.
      if (c.sessionOpen) {
        t.token.OpenSession(session.data());
      } else {
        t.token.LoseSession();
      }
      SecureBlock request = Request(TokenCommand::GetState);
      ASSERT_EQ(ProtectBlock(s.flags, &request, kLevelMacAndEncryption, c.key->data()),
                kStatusSuccess);
      // Flipped after protection, since a change made earlier would be covered by the MAC and
      // accepted.
      if (c.corruptByte >= 0) request.bytes[c.corruptByte] ^= 0x10;
      EXPECT_EQ(t.Status(request, size), c.status);
    }
  }
}

// GetInfo and GetState are signed, never enciphered, while a session is
// open; plain otherwise. The journal is never protected.
TEST(TokenSideProtection, RepliesAtTheLevelTheCommandsRuleExpects) {
  const std::vector<uint8_t> session = Key(9);
  for (const Suite& s : kSuites) {
    te::TokenConfig config = Config(s, s.version);
    // One record is enough for ReadJournal at index 0 to answer 0 instead of the end-of-journal
    // status.
    config.journal = {{0x11223344, 2, 0, 1}};
    Token t(config);
    const size_t size = SecureBlockSize(s.flags);
    // The closed pass must come first: the token is shared and nothing here ends the session once
    // it is open.
    for (bool open : {false, true}) {
      if (open) t.token.OpenSession(session.data());
      for (TokenCommand command :
           {TokenCommand::GetInfo, TokenCommand::GetState, TokenCommand::ReadJournal}) {
        SCOPED_TRACE(testing::Message() << s.name << " session " << open << " command "
                                        << int(command));
        // The request stays plain even while the session is open; only the reply's level follows
        // the session.
        SecureBlock reply = t.Exchange(Request(command), size);
        EXPECT_EQ(BlockStatus(&reply), 0);
        const bool signedReply = open && command != TokenCommand::ReadJournal;
        EXPECT_EQ(reply.bytes[2], signedReply ? kLevelMac : kLevelNone);
        EXPECT_EQ(VerifyBlock(s.flags, session.data(), &reply), kStatusSuccess);
      }
      SecureBlock state = t.Exchange(Request(TokenCommand::GetState), size);
      EXPECT_EQ(BlockData(&state)[0], 0x21);
      EXPECT_EQ(BlockData(&state)[1], open ? 1 : 0);
    }
  }
}

TEST(TokenSideJournal, ServesRecordsInOrderThen37) {
  te::TokenConfig config = Config(kSuites[0], 9);
  config.journal = {{0x01020304, 5, 0, 2}, {0xA0B0C0D0, 3, 23, 0x0102}};
  Token t(config);
  const std::vector<std::vector<uint8_t>> expected = {
      {0x04, 0x03, 0x02, 0x01, 5, 0, 2, 0}, {0xD0, 0xC0, 0xB0, 0xA0, 3, 23, 0x02, 0x01}};
  // Indices 2 and 3 both lie past the two records, so the end status must hold beyond the first
  // missing index too. Multi-byte fields travel low byte first: detail 0x0102 arrives as 02 01.
  for (uint8_t index = 0; index < 4; ++index) {
    SCOPED_TRACE(int(index));
    SecureBlock reply = t.Exchange(Request(TokenCommand::ReadJournal, index), 64);
    if (index < expected.size()) {
      ASSERT_EQ(BlockStatus(&reply), 0);
      EXPECT_EQ(std::vector<uint8_t>(BlockData(&reply), BlockData(&reply) + 8), expected[index]);
    } else {
      EXPECT_EQ(BlockStatus(&reply), kStatusNoMoreJournalRecords);
    }
  }
}

// At most 255 records: the oldest make room, in memory and in the state file.
TEST(TokenSideJournal, KeepsTheNewest255AcrossRestarts) {
  const std::string file =
      (std::filesystem::temp_directory_path() /
       ("vtok-journal-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".state"))
          .string();
  // A token loads its state file when constructed, so a leftover file would add records of its
  // own.
  std::filesystem::remove(file);
  te::TokenConfig config = Config(kSuites[0], 13);
  config.stateFile = file;
  for (uint32_t i = 0; i < 250; ++i) config.journal.push_back({i, 2, 0, 1});
  {
    // The inner scope destroys this token before the file is loaded again. 250 configured records
    // and 50 added ones make 300, so the oldest 45 must go.
    te::EmulatedToken token(config);
    for (uint32_t i = 250; i < 300; ++i) token.AddJournalEntry({i, 3, 0, 2});
    ASSERT_EQ(token.StateError(), "");
  }
  // Only the file name is set, so whatever journal appears must have come from the file.
  te::TokenConfig fromFile;
  fromFile.stateFile = file;
  te::EmulatedToken reloaded(fromFile);
  // Removed before the assertions, so that a failing one leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_EQ(reloaded.StateError(), "");
  const std::vector<te::JournalEntry> journal = reloaded.Journal();
  ASSERT_EQ(journal.size(), te::kJournalCapacity);
  EXPECT_EQ(journal.front().value, 300u - 255u);
  EXPECT_EQ(journal.back().value, 299u);
  EXPECT_EQ(journal.back().operation, 3);
  EXPECT_EQ(journal.back().detail, 2);
}

// A token lacks the commands its firmware predates: it answers 20.
TEST(TokenSideVersions, JournalFromNineStateFromEleven) {
  for (uint8_t version : {8, 9, 10, 11}) {
    SCOPED_TRACE(int(version));
    Token t(Config(kSuites[0], version));
    // The journal is empty, so a token that knows the command answers that there are no more
    // records, which differs from the refusal at version 8. Versions 9 and 10 have the journal but
    // not GetState.
    EXPECT_EQ(t.Status(Request(TokenCommand::ReadJournal), 64),
              version >= 9 ? kStatusNoMoreJournalRecords : kStatusInvalidRequest);
    EXPECT_EQ(t.Status(Request(TokenCommand::GetState), 64),
              version >= 11 ? kStatusSuccess : kStatusInvalidRequest);
  }
}

}  // namespace
