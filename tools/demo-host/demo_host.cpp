// A small host of the plug-in: loads it by file name as a host does, lists
// its device types, makes a device and a carrier object, asks them for
// their capabilities and extensions, lists the tokens and releases
// everything. Given steps, it runs them instead, with a device object for
// each token it names; the steps without a name act on the token last
// opened or chosen with use:
//
//   vx-demo-host [PLUG-IN FILE]
//   vx-demo-host PLUG-IN FILE STEP...
//
//   about NAME             device information, password tries and journal
//                          of a token not opened, by name
//   open NAME PASSWORD     Open the token of that device name
//   format NAME PASSWORD   Open it, formatting it with that password first
//   use NAME               act on that token's object from here on
//   info                   device information and password tries
//   journal                the token's journal
//   keys                   a signing and an agreement key pair (257 bits)
//   sign                   sign a hash and verify the signature here
//   wrap NAME              a session key of the token's random numbers,
//                          wrapped in 44 bytes for the token NAME
//   unwrap NAME            unwrap the key NAME wrapped: the same key?
//   password NEW           ChangePassword
//   write TYPE LENGTH SEED write a stored object of that type (17: the
//                          further object, 0 to 15: a key container) of
//                          LENGTH bytes made from SEED
//   read TYPE              read it back: its length and a digest of its bytes
//   type                   the type of the stored key container
//   erase                  erase the token's storage and key pairs
//   hold FILE              wait (at most 60 s) until FILE exists
//   close                  Close
//
// Without an argument the plug-in is taken from the host's own folder.
// Exit status 0 when the plug-in could be loaded and both device types were
// listed (or every step was understood); 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <string>

#include "include/vtoknerit1c.h"
#include "platform/cp1251.h"
#include "platform/dynamic_library.h"
#include "tools/demo-host/host_steps.h"

namespace {

#if defined(_WIN32)
constexpr char kPluginFileName[] = "VX.VTokNerit1C.dll";
#else
constexpr char kPluginFileName[] = "VX.VTokNerit1C.so";
#endif

// The host walks the token readers until EnumDevices answers 1; this many
// at most.
constexpr int kMaxTokenReaders = 64;

struct Plugin {
  VXEnumDeviceTypesFunction enumDeviceTypes;
  VXGetInterfaceFunction getInterface;
  VXFinalizeFunction finalize;
};

std::string DefaultPluginPath(const char* program) {
  const std::string path = program;
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return std::string("./") + kPluginFileName;
  return path.substr(0, slash + 1) + kPluginFileName;
}

template <typename Function>
Function Export(DynamicLibrary* library, const char* name) {
  Function function = reinterpret_cast<Function>(FindDynamicSymbol(library, name));
  if (function == nullptr) std::fprintf(stderr, "vx-demo-host: no export %s\n", name);
  return function;
}

void ShowDevice(IVXVTNerit1C* device) {
  uint32_t capabilities = 0;
  device->GetApplication(nullptr, &capabilities, nullptr);
  std::printf("device object: capabilities 0x%X", static_cast<unsigned>(capabilities));
  void* references[2] = {};
  if (device->GetApplication("AliasExtension", &capabilities, references) == VX_RESULT_OK &&
      references[0] != nullptr) {
    char alias[VX_ALIAS_BUFFER_SIZE] = {};
    static_cast<IVXAliasApplication*>(references[0])->GetAlias(alias, nullptr);
    std::printf(", alias %s", alias);
  }
  std::printf("\n");
}

void ShowCarrier(IVXVTNerit1C* carrier) {
  uint32_t capabilities = 0;
  carrier->GetApplication(nullptr, &capabilities, nullptr);
  std::printf("carrier object: capabilities 0x%X\n", static_cast<unsigned>(capabilities));
}

int ListTokens(IVXVTNerit1C* device) {
  int listed = 0;
  for (int index = 0; index < kMaxTokenReaders; ++index) {
    char name[VX_DEVICE_NAME_BUFFER_SIZE] = {};
    const int answer = device->EnumDevices(index, name, 0);
    if (answer == VX_RESULT_NOT_FOUND) break;
    if (answer == VX_RESULT_OK) {
      std::printf("token %d: %s\n", index, name);
      ++listed;
    } else {
      std::printf("token %d: device failure (%d)\n", index, answer);
    }
  }
  std::printf("%d token%s\n", listed, listed == 1 ? "" : "s");
  return listed;
}

int RunHost(const Plugin& plugin, int stepCount, char** steps) {
  std::string typeNames[2];
  for (int index = 0;; ++index) {
    char name[VX_TYPE_NAME_BUFFER_SIZE] = {};
    if (plugin.enumDeviceTypes(index, name) != 0) break;
    if (stepCount == 0) std::printf("device type %d: %s\n", index, Cp1251ToUtf8(name).c_str());
    if (index < 2) typeNames[index] = name;
  }
  if (typeNames[0].empty() || typeNames[1].empty()) {
    std::fprintf(stderr, "vx-demo-host: the plug-in lists fewer than two device types\n");
    return 1;
  }
  IVXVTNerit1C* device = plugin.getInterface(typeNames[0].c_str());
  IVXVTNerit1C* carrier = plugin.getInterface(typeNames[1].c_str());
  int status = 0;
  if (device == nullptr || carrier == nullptr) {
    std::fprintf(stderr, "vx-demo-host: no device or carrier object\n");
    status = 1;
  } else if (stepCount > 0) {
    HostState state;
    state.getInterface = plugin.getInterface;
    state.deviceTypeName = typeNames[0];
    status = RunSteps(&state, stepCount, steps) ? 0 : 1;
    ReleaseTokens(&state);
  } else {
    ShowDevice(device);
    ShowCarrier(carrier);
    ListTokens(device);
  }
  if (carrier != nullptr) carrier->Release();
  if (device != nullptr) device->Release();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : DefaultPluginPath(argv[0]);
  DynamicLibrary* library = LoadDynamicLibrary(path.c_str());
  if (library == nullptr) {
    std::fprintf(stderr, "vx-demo-host: cannot load %s\n", path.c_str());
    return 1;
  }
  const int stepCount = argc > 2 ? argc - 2 : 0;
  if (stepCount == 0) std::printf("plug-in: %s\n", path.c_str());
  const Plugin plugin = {
      Export<VXEnumDeviceTypesFunction>(library, "VXEnumDeviceTypes"),
      Export<VXGetInterfaceFunction>(library, "VXGetInterface"),
      Export<VXFinalizeFunction>(library, "VXFinalize"),
  };
  int status = 1;
  if (plugin.enumDeviceTypes != nullptr && plugin.getInterface != nullptr &&
      plugin.finalize != nullptr) {
    status = RunHost(plugin, stepCount, argv + 2);
    plugin.finalize();
  }
  std::fflush(stdout);
  UnloadDynamicLibrary(library);
  return status;
}
