// The second process of the shared-block tests. Reads one command per line
// from stdin and answers one line on stdout:
//   attach SERIAL    RegisterOpen, answers the status
//   detach SERIAL    UnregisterOpen, answers the status
//   slot SERIAL      "INDEX OPEN_CONNECTIONS" of the serial's session slot, or "none"
//   fill FIRST N     attaches serials FIRST.. FIRST+N-1, answers the first nonzero status or 0
//   hold             takes the global mutex and keeps it, answers the status
//   release          ReleaseTransportObjects, answers "done"
// argv[1] is the object-name suffix of the test.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "transport/link/slot_registration.h"
#include "transport/shared/shared_blocks.h"
#include "transport/link/token_connection.h"

namespace {

uint32_t WithConnection(uint32_t serial, TokenStatus (*operation)(TokenConnection*)) {
  auto connection = std::make_unique<TokenConnection>();
  connection->serial = serial;
  return operation(connection.get());
}

void DescribeSlot(uint32_t serial) {
  if (!EnsureSharedMemory() || LockSharedBlocks() != 0) {
    std::printf("failed\n");
    return;
  }
  const uint32_t index = FindSessionSlot(serial);
  if (const SessionSlot* slot = SessionSlotAt(index)) {
    std::printf("%u %u\n", index, slot->openConnections);
  } else {
    std::printf("none\n");
  }
  UnlockSharedBlocks();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) SetSharedObjectNameSuffixForTesting(argv[1]);
  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char command[16] = "";
    unsigned a = 0;
    unsigned b = 0;
    std::sscanf(line, "%15s %u %u", command, &a, &b);
    if (std::strcmp(command, "attach") == 0) {
      std::printf("%u\n", WithConnection(a, RegisterOpen));
    } else if (std::strcmp(command, "detach") == 0) {
      std::printf("%u\n", WithConnection(a, UnregisterOpen));
    } else if (std::strcmp(command, "slot") == 0) {
      DescribeSlot(a);
    } else if (std::strcmp(command, "fill") == 0) {
      uint32_t status = 0;
      for (unsigned i = 0; i < b && status == 0; ++i) status = WithConnection(a + i, RegisterOpen);
      std::printf("%u\n", status);
    } else if (std::strcmp(command, "hold") == 0) {
      std::printf("%u\n", EnsureGlobalMutex() ? LockSharedBlocks() : 100u);
    } else if (std::strcmp(command, "release") == 0) {
      ReleaseTransportObjects();
      std::printf("done\n");
    } else {
      std::printf("unknown\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
