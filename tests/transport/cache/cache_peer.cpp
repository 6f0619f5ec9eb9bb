// The second process of the cache tests: its own emulated token with the
// serial number of the test's token, behind its own in-process PC/SC, sharing
// the test's shared blocks. Reads one command per line from stdin and answers
// one line on stdout:
//   token SERIAL VERSION DSTU   makes the token (DSTU 1: the DSTU suite) and a
//                               connection outside its session; answers 0
//   load AREA                   LoadArea; "STATUS PAGE_READS KEY_READS"
//   page N                      ReadCachedPage; "STATUS HEX PAGE_READS"
// The counts are those of the peer's token since it was made.
// argv[1] is the object-name suffix of the test.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tests/transport/cache/emulated_storage.h"
#include "transport/cache/memory_cache.h"
#include "transport/shared/shared_blocks.h"

namespace {

std::unique_ptr<cache_test::EmulatedStorage> gStorage;
TokenConnection* gConnection = nullptr;

size_t KeyReads() {
  size_t reads = 0;
  for (uint8_t command = 0x0E; command <= 0x11; ++command) reads += gStorage->Count(command);
  return reads;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) SetSharedObjectNameSuffixForTesting(argv[1]);
  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char command[16] = "";
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    std::sscanf(line, "%15s %u %u %u", command, &a, &b, &c);
    if (std::strcmp(command, "token") == 0) {
      token_emulator::TokenConfig config;
      config.serial = a;
      config.version = static_cast<uint8_t>(b);
      config.suite = c != 0 ? token_emulator::Suite::kDstu : token_emulator::Suite::kGost;
      gStorage =
          std::make_unique<cache_test::EmulatedStorage>(config, std::string("peer ") + argv[1]);
      gConnection = gStorage->Connect(false);
      std::printf("%u\n", gConnection != nullptr ? 0u : 100u);
    } else if (std::strcmp(command, "load") == 0 && gConnection != nullptr) {
      const TokenStatus status = LoadArea(gConnection, static_cast<MemoryArea>(a));
      std::printf("%u %zu %zu\n", static_cast<unsigned>(status), gStorage->Count(0x0B), KeyReads());
    } else if (std::strcmp(command, "page") == 0 && gConnection != nullptr) {
      uint8_t page[kPageSize] = {};
      const TokenStatus status = ReadCachedPage(gConnection, a, page);
      char hex[2 * kPageSize + 1];
      for (uint32_t i = 0; i < kPageSize; ++i) std::snprintf(hex + 2 * i, 3, "%02x", page[i]);
      std::printf("%u %s %zu\n", static_cast<unsigned>(status), hex, gStorage->Count(0x0B));
    } else {
      std::printf("unknown\n");
    }
    std::fflush(stdout);
  }
  gStorage.reset();
  ReleaseTransportObjects();
  return 0;
}
