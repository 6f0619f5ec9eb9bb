// The shared caches across real processes: a peer process with its own
// emulated token of the same serial number shares the test's shared blocks,
// so what one process has read the other gets without any exchange.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "tests/transport/cache/cache_fixture.h"
#include "tests/transport/shared/peer_process.h"
#include "transport/cache/memory_cache.h"
#include "transport/cache/memory_store.h"
#include "transport/protocol/memory_layout.h"

namespace cache_test {
namespace {

struct PeerCounts {
  unsigned status = 999;
  size_t pageReads = 0;
  size_t keyReads = 0;
};

PeerCounts ParseLoad(const std::string& reply) {
  PeerCounts counts;
  std::istringstream(reply) >> counts.status >> counts.pageReads >> counts.keyReads;
  return counts;
}

size_t KeyReads(const EmulatedStorage& storage) {
  size_t reads = 0;
  for (uint8_t command = kReadSigningPublicKey; command <= kReadAgreementParameters; ++command) {
    reads += storage.Count(command);
  }
  return reads;
}

class CacheProcesses : public CacheTest {
 protected:
  std::string TokenCommand(const token_emulator::TokenConfig& config) const {
    return "token " + std::to_string(config.serial) + " " + std::to_string(config.version) +
           (config.suite == token_emulator::Suite::kDstu ? " 1" : " 0");
  }
};

TEST_P(CacheProcesses, ASecondProcessAttachesWithoutAnExchange) {
  const token_emulator::TokenConfig config = Config();
  EmulatedStorage& storage = Add(config);
  TokenConnection* connection = storage.Connect(false);
  ASSERT_EQ(LoadArea(connection, kPublicArea), kStatusSuccess);
  const uint32_t pages = PublicAreaPages(config.version);
  EXPECT_EQ(storage.Count(kReadPage), pages);

  PeerProcess peer(VX_CACHE_PEER, suffix_);
  ASSERT_TRUE(peer.running());
  ASSERT_EQ(peer.Ask(TokenCommand(config)), "0");
  const PeerCounts counts = ParseLoad(peer.Ask("load 0"));
  EXPECT_EQ(counts.status, 0u);
  EXPECT_EQ(counts.pageReads, 0u);
  EXPECT_EQ(counts.keyReads, 0u);
}

// Both processes load the public area at once: the global mutex makes one
// wait for the other's reads, so each page and each key value is read once
// in all.
TEST_P(CacheProcesses, TwoProcessesLoadingAtOnceReadEachPageOnce) {
  const token_emulator::TokenConfig config = Config();
  EmulatedStorage& storage = Add(config);
  TokenConnection* connection = storage.Connect(false);
  PeerProcess peer(VX_CACHE_PEER, suffix_);
  ASSERT_EQ(peer.Ask(TokenCommand(config)), "0");

  std::future<TokenStatus> mine =
      std::async(std::launch::async, [&] { return LoadArea(connection, kPublicArea); });
  const PeerCounts theirs = ParseLoad(peer.Ask("load 0"));
  ASSERT_EQ(mine.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(mine.get(), kStatusSuccess);
  EXPECT_EQ(theirs.status, 0u);
  EXPECT_EQ(storage.Count(kReadPage) + theirs.pageReads, PublicAreaPages(config.version));
  // No key is present: one read answers 26 for each of the four values.
  EXPECT_EQ(KeyReads(storage) + theirs.keyReads, 4u);
}

TEST_P(CacheProcesses, AWriteIsSeenByTheOtherProcessAtNoExchange) {
  const token_emulator::TokenConfig config = Config();
  EmulatedStorage& storage = Add(config);
  TokenConnection* connection = storage.Connect(true);
  PeerProcess peer(VX_CACHE_PEER, suffix_);
  ASSERT_EQ(peer.Ask(TokenCommand(config)), "0");
  EXPECT_EQ(ParseLoad(peer.Ask("load 0")).status, 0u);

  const std::vector<uint8_t> data = Bytes(kPageSize, 0x5D);
  ASSERT_EQ(WritePage(connection, 1, data.data()), kStatusSuccess);
  std::string hex;
  for (uint8_t b : data) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  // The peer's own token never saw a page read after its load, nor the write.
  const size_t readsBefore = ParseLoad(peer.Ask("load 0")).pageReads;
  EXPECT_EQ(peer.Ask("page 1"), "0 " + hex + " " + std::to_string(readsBefore));

  ASSERT_EQ(EraseSector(connection, 0), kStatusSuccess);
  EXPECT_EQ(peer.Ask("page 1"), "0 " + std::string(64, 'f') + " " + std::to_string(readsBefore));
}

INSTANTIATE_TEST_SUITE_P(Generations, CacheProcesses,
                         ::testing::Values(Generation{token_emulator::Suite::kGost, 13},
                                           Generation{token_emulator::Suite::kDstu, 14}),
                         GenerationName);

}  // namespace
}  // namespace cache_test
