// A library for the dynamic-library tests to load.
#if defined(_WIN32)
#define VX_EXPORT extern "C" __declspec(dllexport)
#else
#define VX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

VX_EXPORT int PlatformTestModuleTwice(int value) { return 2 * value; }
