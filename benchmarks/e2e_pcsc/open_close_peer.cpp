// The second host process of bench_open_close, on the benchmark's private
// pcscd (through the environment it inherits) and its shared blocks. One
// device object at a time; one command per line on stdin, one line on
// stdout:
//   open NAME PASSWORD   a new device object, Open(NAME, PASSWORD, 0): ANSWER
//   close                Close of the object, then its Release: ANSWER
// argv[1] is the object-name suffix of the benchmark.
#include <cstdio>
#include <cstring>

#include "plugin/device/vtoknerit1c.h"
#include "plugin/entry/plugin_entry.h"
#include "transport/shared/shared_blocks.h"

namespace {

constexpr int kNoObject = 1000;
IVXVTNerit1C* gDevice = nullptr;

int Open(const char* name, const char* password) {
  if (gDevice != nullptr) return kNoObject + 1;
  gDevice = CreateVTokNerit1C();
  if (gDevice == nullptr) return kNoObject;
  return gDevice->Open(name, password, 0);
}

int Close() {
  if (gDevice == nullptr) return kNoObject;
  const int answer = gDevice->Close(nullptr, 0);
  gDevice->Release();
  gDevice = nullptr;
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) SetSharedObjectNameSuffixForTesting(argv[1]);
  PluginDllMain(nullptr, kProcessAttach, nullptr);
  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char command[16] = "";
    char name[32] = "";
    char password[128] = "";
    std::sscanf(line, "%15s %31s %127s", command, name, password);
    if (std::strcmp(command, "open") == 0) {
      std::printf("%d\n", Open(name, password));
    } else if (std::strcmp(command, "close") == 0) {
      std::printf("%d\n", Close());
    } else {
      std::printf("unknown\n");
    }
    std::fflush(stdout);
  }
  if (gDevice != nullptr) Close();
  PluginDllMain(nullptr, kProcessDetach, nullptr);
  ReleaseTransportObjects();
  return 0;
}
