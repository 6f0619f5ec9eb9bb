// Another host process of the session tests, on the machine's PC/SC (the
// test's private pcscd, through the environment it inherits), sharing the
// test's shared blocks. One connection at a time; one command per line on
// stdin, one line on stdout:
//   open INDEX PASSWORD     set-up on token reader INDEX, OpenUserSession: STATUS
//   afresh INDEX PASSWORD   the same, creating the session afresh: STATUS
//   random                  ReadRandom of 8 bytes: STATUS
//   recover CODE            RecoverAfterError: STATUS
//   change PASSWORD         ChangeTokenPassword: STATUS
//   close                   CloseUserSession, then the connection closed: STATUS
//   hold                    takes the reader mutex and the global mutex and
//                           keeps them: "held" (the test then kills it)
// argv[1] is the object-name suffix of the test.
#include <cstdio>
#include <cstring>

#include "tests/transport/session/session_setup.h"
#include "transport/commands/token_random.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_reader.h"
#include "transport/session/password_change.h"
#include "transport/session/session_recovery.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace {

TokenConnection* gConnection = nullptr;

unsigned Open(unsigned index, const char* password, SessionStart start) {
  if (gConnection == nullptr) gConnection = session_test::SetUpConnection(index);
  if (gConnection == nullptr) return 1000;
  return OpenUserSession(gConnection, password, start);
}

unsigned Close() {
  const TokenStatus status = CloseUserSession(gConnection);
  CloseConnection(gConnection);
  gConnection = nullptr;
  return status;
}

unsigned Hold() {
  if (LockDevice(gConnection) != kStatusSuccess) return 24;
  if (!EnsureSharedMemory() || LockSharedBlocks() != kStatusSuccess) return 24;
  return 0;
}

unsigned Run(const char* command, unsigned number, const char* text) {
  if (std::strcmp(command, "open") == 0) return Open(number, text, SessionStart::kJoinOrCreate);
  if (std::strcmp(command, "afresh") == 0) return Open(number, text, SessionStart::kCreateAfresh);
  if (gConnection == nullptr) return 1001;
  if (std::strcmp(command, "random") == 0) {
    uint8_t bytes[8];
    return ReadRandom(gConnection, bytes, sizeof bytes);
  }
  if (std::strcmp(command, "recover") == 0) {
    return RecoverAfterError(gConnection, AsStatus(number));
  }
  if (std::strcmp(command, "change") == 0) return ChangeTokenPassword(gConnection, text);
  if (std::strcmp(command, "close") == 0) return Close();
  if (std::strcmp(command, "hold") == 0) return Hold();
  return 1002;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) SetSharedObjectNameSuffixForTesting(argv[1]);
  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char command[16] = "";
    char first[128] = "";
    char second[128] = "";
    std::sscanf(line, "%15s %127s %127s", command, first, second);
    unsigned number = 0;
    std::sscanf(first, "%u", &number);
    // "change" takes its password as the first word, the others as the second.
    const char* text = std::strcmp(command, "change") == 0 ? first : second;
    const unsigned status = Run(command, number, text);
    if (std::strcmp(command, "hold") == 0 && status == 0) {
      std::printf("held\n");
    } else {
      std::printf("%u\n", status);
    }
    std::fflush(stdout);
  }
  if (gConnection != nullptr) CloseConnection(gConnection);
  ReleaseTransportObjects();
  return 0;
}
