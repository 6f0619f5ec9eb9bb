// The library's entry point: process attach and detach reach PluginDllMain.
#include "plugin/entry/plugin_entry.h"
#include "plugin/hardware/retained_object.h"

#if defined(_WIN32)

extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved) {
  const int answer = PluginDllMain(instance, static_cast<uint32_t>(reason), reserved);
  // At unload by the host (not at process exit) no host code can reach the
  // retained objects any more.
  if (reason == kProcessDetach && reserved == nullptr) FreeRetainedObjects();
  return answer;
}

#else

__attribute__((constructor)) static void OnLibraryLoad() {
  PluginDllMain(nullptr, kProcessAttach, nullptr);
}

__attribute__((destructor)) static void OnLibraryUnload() {
  PluginDllMain(nullptr, kProcessDetach, nullptr);
  FreeRetainedObjects();
}

#endif
