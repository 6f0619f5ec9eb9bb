// Another host process of the hardware tests, on the machine's PC/SC (the
// test's private pcscd, through the environment it inherits), sharing the
// test's shared blocks. One connection at a time; one command per line on
// stdin, one line on stdout:
//   open SERIAL PASSWORD   OpenConnection, OpenUserSession, a hardware-crypto
//                          object over it: STATUS (1000: no connection)
//   stored                 GetOrCreateStoredKey: "ANSWER HEX"
//   close                  the object's connection marked dead,
//                          CloseUserSession, the connection closed: STATUS
// argv[1] is the object-name suffix of the test.
#include <cstdio>
#include <cstring>
#include <memory>

#include "plugin/hardware/connection_cell.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/retained_object.h"
#include "transport/connection/open_connection.h"
#include "transport/link/token_reader.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace {

TokenConnection* gConnection = nullptr;
std::shared_ptr<ConnectionCell> gCell;
CSPHardwareImplementationVTokNerit1C* gHardware = nullptr;  // retained

unsigned Open(unsigned serial, const char* password) {
  if (gConnection != nullptr) return 1001;
  gConnection = OpenConnection(serial);
  if (gConnection == nullptr) return 1000;
  const TokenStatus status = OpenUserSession(gConnection, password);
  gCell = ConnectionCell::Make(gConnection);
  gHardware = new CSPHardwareImplementationVTokNerit1C(gCell);
  return status;
}

void Stored() {
  uint8_t value[32] = {};
  const int answer = gHardware != nullptr ? gHardware->GetOrCreateStoredKey(value) : 0;
  std::printf("%d ", answer);
  for (uint8_t byte : value) std::printf("%02x", byte);
  std::printf("\n");
}

unsigned Close() {
  if (gConnection == nullptr) return 1001;
  gCell->MarkDead();
  const TokenStatus status = CloseUserSession(gConnection);
  CloseConnection(gConnection);
  gConnection = nullptr;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) SetSharedObjectNameSuffixForTesting(argv[1]);
  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char command[16] = "";
    unsigned number = 0;
    char text[128] = "";
    std::sscanf(line, "%15s %u %127s", command, &number, text);
    if (std::strcmp(command, "open") == 0) {
      std::printf("%u\n", Open(number, text));
    } else if (std::strcmp(command, "stored") == 0) {
      Stored();
    } else if (std::strcmp(command, "close") == 0) {
      std::printf("%u\n", Close());
    } else {
      std::printf("unknown\n");
    }
    std::fflush(stdout);
  }
  if (gConnection != nullptr) Close();
  FreeRetainedObjects();
  ReleaseTransportObjects();
  return 0;
}
