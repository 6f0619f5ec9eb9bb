// A small host of the plug-in: loads it by file name as a host does, lists
// its device types, makes a device and a carrier object, asks them for
// their capabilities and extensions, lists the tokens and releases
// everything. Given steps, it runs them on one device object instead:
//
//   vx-demo-host [PLUG-IN FILE]
//   vx-demo-host PLUG-IN FILE STEP...
//
//   open NAME PASSWORD     Open the token of that device name
//   format NAME PASSWORD   Open it, formatting it with that password first
//   info                   what the opened object tells of its token
//   write TYPE LENGTH SEED write an object of that type (17: the further
//                          object, 0 to 15: a key container) of LENGTH
//                          bytes made from SEED
//   read TYPE              read it back: its length and a digest of its bytes
//   type                   the type of the stored key container
//   erase                  erase the token's storage and key pairs
//   hold FILE              wait (at most 60 s) until FILE exists
//   close                  Close
//
// Without an argument the plug-in is taken from the host's own folder.
// Exit status 0 when the plug-in could be loaded and both device types were
// listed (or every step was understood); 1 otherwise.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "include/vtoknerit1c.h"
#include "platform/cp1251.h"
#include "platform/dynamic_library.h"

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

const char* AnswerText(int answer) {
  switch (answer) {
    case VX_RESULT_OK:
      return "done";
    case VX_RESULT_NOT_SUPPORTED:
      return "not supported";
    case VX_RESULT_DEVICE_FAILURE:
      return "device failure";
    case VX_RESULT_WRONG_PASSWORD:
      return "wrong password";
    case VX_RESULT_OTHER_DEVICE:
      return "another device";
    case VX_RESULT_WRONG_STATE:
      return "not in that state";
    default:
      return "failed";
  }
}

void ShowInfo(IVXVTNerit1C* device) {
  char name[VX_DEVICE_NAME_BUFFER_SIZE] = {};
  if (device->EnumDevices(0, name, 0) == VX_RESULT_OK) std::printf("  opened token: %s\n", name);
  uint32_t infoByte = 0, version = 0, infoWord = 0, flag1 = 0, flag2 = 0, left = 0, most = 0;
  const int answer =
      device->GetInfo(nullptr, &infoByte, &version, &infoWord, &flag1, &flag2, &left, &most, 0);
  if (answer == VX_RESULT_OK) {
    std::printf("  version %u, password tries left %u of %u\n", static_cast<unsigned>(version),
                static_cast<unsigned>(left), static_cast<unsigned>(most));
  } else {
    std::printf("  device information: %s (%d)\n", AnswerText(answer), answer);
  }
}

// The host's buffer for a stored object.
constexpr uint32_t kObjectBufferSize = 4096;

// LENGTH bytes made from SEED, as the tests that read them expect.
void MakeObject(uint32_t length, uint32_t seed, uint8_t* data) {
  for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(seed + 13 * i + (i >> 3));
}

// FNV-1a over the bytes.
uint32_t Digest(const uint8_t* data, uint32_t length) {
  uint32_t h = 0x811C9DC5u;
  for (uint32_t i = 0; i < length; ++i) h = (h ^ data[i]) * 0x01000193u;
  return h;
}

void WriteObject(IVXVTNerit1C* device, uint32_t type, uint32_t length, uint32_t seed) {
  static uint8_t data[65536];
  if (length > sizeof data) length = sizeof data;
  MakeObject(length, seed, data);
  std::printf("write %u, %u bytes: %s\n", static_cast<unsigned>(type),
              static_cast<unsigned>(length), AnswerText(device->WriteObject(nullptr, type, data, length, 0)));
}

void ReadObject(IVXVTNerit1C* device, uint32_t type) {
  static uint8_t buffer[kObjectBufferSize];
  uint32_t length = 0;
  const int answer = device->ReadObject(nullptr, type, buffer, &length, 0);
  if (answer != VX_RESULT_OK) {
    std::printf("read %u: %s\n", static_cast<unsigned>(type), AnswerText(answer));
    return;
  }
  std::printf("read %u: %u bytes, digest %08x\n", static_cast<unsigned>(type),
              static_cast<unsigned>(length), static_cast<unsigned>(Digest(buffer, length)));
}

void ShowStoredType(IVXVTNerit1C* device) {
  uint32_t type = 0;
  const int answer = device->GetStoredKeyType(nullptr, 0, &type, 0);
  if (answer == VX_RESULT_OK) {
    std::printf("stored key type: %u\n", static_cast<unsigned>(type));
  } else {
    std::printf("stored key type: %s\n", answer == VX_RESULT_NOT_FOUND ? "none" : AnswerText(answer));
  }
}

uint32_t Number(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); }

bool WaitForFile(const char* path) {
  for (int i = 0; i < 6000; ++i) {
    if (FILE* file = std::fopen(path, "r")) {
      std::fclose(file);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The steps of the command line on one device object; false at a step it
// does not know.
bool RunSteps(IVXVTNerit1C* device, int count, char** steps) {
  for (int i = 0; i < count; ++i) {
    const char* step = steps[i];
    const bool opening = std::strcmp(step, "open") == 0 || std::strcmp(step, "format") == 0;
    if (opening && i + 2 < count) {
      const uint32_t flags = step[0] == 'f' ? VX_OPEN_FORMAT : 0;
      const int answer = device->Open(steps[i + 1], steps[i + 2], flags);
      std::printf("%s %s: %s\n", flags != 0 ? "format and open" : "open", steps[i + 1],
                  AnswerText(answer));
      i += 2;
    } else if (std::strcmp(step, "info") == 0) {
      ShowInfo(device);
    } else if (std::strcmp(step, "hold") == 0 && i + 1 < count) {
      std::printf("holding the token\n");
      std::fflush(stdout);
      if (!WaitForFile(steps[++i])) std::printf("no %s in 60 s\n", steps[i]);
    } else if (std::strcmp(step, "write") == 0 && i + 3 < count) {
      WriteObject(device, Number(steps[i + 1]), Number(steps[i + 2]), Number(steps[i + 3]));
      i += 3;
    } else if (std::strcmp(step, "read") == 0 && i + 1 < count) {
      ReadObject(device, Number(steps[++i]));
    } else if (std::strcmp(step, "type") == 0) {
      ShowStoredType(device);
    } else if (std::strcmp(step, "erase") == 0) {
      std::printf("erase: %s\n", AnswerText(device->EraseStorage(nullptr, 0)));
    } else if (std::strcmp(step, "close") == 0) {
      std::printf("close: %s\n", AnswerText(device->Close(nullptr, 0)));
    } else {
      std::fprintf(stderr, "vx-demo-host: unknown step %s\n", step);
      return false;
    }
    std::fflush(stdout);
  }
  return true;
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
    status = RunSteps(device, stepCount, steps) ? 0 : 1;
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
