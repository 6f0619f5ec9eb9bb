// The maker's sibling library ("Dravon"), as this plug-in calls it.
//
// Its objects are tables of operation pointers: the object's first word
// points to the table, and every operation takes the object first, then its
// arguments, and answers a 32-bit int, 0 for success. The positions in the
// table are the library's and never change.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define DRAVON_CALL __stdcall
#else
#define DRAVON_CALL
#endif

typedef void (*DravonOperation)();

// Every library object, the interface object included.
struct DravonObject {
  const DravonOperation* operations;
};

// The library's interface object: one per process, never released.
struct DravonInterface : DravonObject {};

// A buffer exchanged with the library: bytes the library fills in are its
// own allocation, given back with FreeBuffer.
struct DravonBlob {
  uint32_t size;
  uint8_t* data;
};

// Positions shared by every object.
constexpr unsigned kDravonRelease = 1;
constexpr unsigned kDravonQueryInterface = 2;

// Positions in the interface object's table.
constexpr unsigned kDravonGetVersionInfo = 3;
constexpr unsigned kDravonAllocateBuffer = 6;
constexpr unsigned kDravonFreeBuffer = 7;
constexpr unsigned kDravonCreateObject = 10;
constexpr unsigned kDravonLegacyProbe = 15;
constexpr unsigned kDravonCalcKeyIdentifier = 18;
constexpr unsigned kDravonCheckCompatibility = 33;

// GetVersionInfo fills this many words; word 0 is the version number.
constexpr unsigned kDravonVersionInfoWords = 9;

// The entry points, resolved by these names.
typedef int(DRAVON_CALL* DravonInitializeFunction)();
typedef int(DRAVON_CALL* DravonGetInterfaceFunction)(DravonInterface** out);
typedef int(DRAVON_CALL* DravonFinalizeFunction)();
inline constexpr char kDravonInitializeName[] = "PKIInitialize";
inline constexpr char kDravonGetInterfaceName[] = "PKIGetInterface";
inline constexpr char kDravonFinalizeName[] = "PKIFinalize";

// The operation at that position, as a function of the given type.
template <typename Function>
Function DravonOperationAt(const DravonObject* object, unsigned position) {
  return reinterpret_cast<Function>(object->operations[position]);
}

inline int DravonGetVersionInfo(DravonInterface* library, uint32_t info[kDravonVersionInfoWords]) {
  typedef int(DRAVON_CALL * Function)(DravonInterface*, uint32_t*);
  return DravonOperationAt<Function>(library, kDravonGetVersionInfo)(library, info);
}

inline int DravonLegacyProbe(DravonInterface* library, const char* text, uint32_t* word) {
  typedef int(DRAVON_CALL * Function)(DravonInterface*, const char*, uint32_t*);
  return DravonOperationAt<Function>(library, kDravonLegacyProbe)(library, text, word);
}

inline int DravonCheckCompatibility(DravonInterface* library) {
  typedef int(DRAVON_CALL * Function)(DravonInterface*);
  return DravonOperationAt<Function>(library, kDravonCheckCompatibility)(library);
}
