// VX.VTokNerit1C: the key-media plug-in for the "в.тирк ЦВТ Неріт-1К" token.
//
// What a host needs to use the library: its three exports and the interfaces
// of the objects it hands out. The host lists the device types with
// VXEnumDeviceTypes (indices 0, 1, ... until it answers 1), creates a device
// or carrier object with VXGetInterface, works through that object and ends
// it with Release, and calls VXFinalize before it unloads the library.
//
// The interfaces are abstract classes whose virtual operations stand in the
// order of the host's binary interface; none has a C++ virtual destructor,
// so the operation tables have the same shape for every compiler. Objects
// are destroyed through their own operations (Release), never with delete.
//
// Texts (type names, device names, passwords) are 8-bit strings in code page
// 1251. No buffer lengths are passed: buffers hold at least the sizes below.
#ifndef VX_VTOKNERIT1C_H
#define VX_VTOKNERIT1C_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define VX_API_CALL __stdcall
#else
#define VX_API_CALL
#endif

#if defined(VX_BUILDING_PLUGIN) && !defined(_WIN32)
#define VX_API_EXPORT __attribute__((visibility("default")))
#else
#define VX_API_EXPORT
#endif

// Code page 1251 bytes of "в.тирк ЦВТ Неріт-1К" (19 bytes) and of
// "в.тирк ЦВТ Неріт-1К (носій)" (27 bytes).
#define VX_DEVICE_TYPE_NAME "\xE2.\xF2\xE8\xF0\xEA \xD6\xC2\xD2 \xCD\xE5\xF0\xB3\xF2-1\xCA"
#define VX_CARRIER_TYPE_NAME VX_DEVICE_TYPE_NAME " (\xED\xEE\xF1\xB3\xE9)"

// Sizes of the host's buffers, terminating zero included.
#define VX_TYPE_NAME_BUFFER_SIZE 28
#define VX_DEVICE_NAME_BUFFER_SIZE 12
#define VX_ALIAS_BUFFER_SIZE 27

// Results of the device and carrier operations.
#define VX_RESULT_OK 0
#define VX_RESULT_NOT_FOUND 1  // also: end of a list
#define VX_RESULT_NOT_SUPPORTED 4
#define VX_RESULT_DEVICE_FAILURE 5
#define VX_RESULT_WRONG_PASSWORD 6
#define VX_RESULT_OTHER_DEVICE 7  // a device name other than the open one
#define VX_RESULT_WRONG_STATE 0xFFFF  // also: an internal failure

// EnumDevices indices: register the host's two PC/SC handles put in the name
// buffer (context, then card, each 32 bits); unregister the device name in
// the buffer; with the marker bit, list the registered handles' numbers.
#define VX_ENUM_REGISTER_HANDLE (-1)
#define VX_ENUM_UNREGISTER_HANDLE (-2)
#define VX_ENUM_REGISTERED_MARKER 0x40000000

// Open flag: format the token with the given password before the login.
#define VX_OPEN_FORMAT 0x100000

// Domain parameters, exchanged with the host byte for byte and stored so in
// parameter files. Words are 32-bit little-endian; a multi-word value (a
// field element or a group order) is VX_CURVE_WORDS words, the least
// significant first, and a value of an m-bit curve fills the first
// ceil(m/32) words, the rest zero (so m is at most 608).
#define VX_CURVE_WORDS 19

// The curve y^2 + xy = x^3 + a*x^2 + b over GF(2^m) (DSTU 4145-2002).
// Polynomial basis: bit i of an element is the coefficient of t^i and the
// field polynomial is t^m + t^k1 + t^k2 + t^k3 + 1 (k2 = k3 = 0 for a
// trinomial). Normal basis (type II optimal): bit i is the coordinate of
// beta^(2^(m-1-i)) and k1 = k2 = k3 = 0.
struct CurveParameters {
  uint32_t a;                  // 0 or 1
  uint32_t b[VX_CURVE_WORDS];  // coefficient b, in the curve's basis
  uint32_t m;                  // field degree
  uint32_t k1;
  uint32_t k2;
  uint32_t k3;
  uint32_t cofactor;           // curve order / n (0 in the normal-basis records)
};

// A base point and its order. A record pair with m = 0 and a small code in
// nBits is a capability query, not a curve.
struct CurveBasePoint {
  uint32_t p[VX_CURVE_WORDS];  // compressed: x with bit 0 replaced by the trace of y/x
  uint32_t n[VX_CURVE_WORDS];  // the point's order, a prime
  uint32_t nBits;              // bit length of n
};

// A GOST 28147-89 substitution table, packed: in group g (bytes 16g to
// 16g+15), byte i holds entry i of row 2g in its low four bits and entry i
// of row 2g+1 in its high four bits.
struct DKE {
  uint8_t packed[64];
};

// The four byte substitutions S0..S3 of the DSTU 7624:2014 / DSTU 7564:2014
// primitives; sBoxes[i][x] is the image of x under Si.
struct SBoxSet {
  uint8_t sBoxes[4][256];
};

#ifdef __cplusplus
static_assert(offsetof(CurveParameters, a) == 0, "CurveParameters layout");
static_assert(offsetof(CurveParameters, b) == 4, "CurveParameters layout");
static_assert(offsetof(CurveParameters, m) == 80, "CurveParameters layout");
static_assert(offsetof(CurveParameters, k1) == 84, "CurveParameters layout");
static_assert(offsetof(CurveParameters, k2) == 88, "CurveParameters layout");
static_assert(offsetof(CurveParameters, k3) == 92, "CurveParameters layout");
static_assert(offsetof(CurveParameters, cofactor) == 96, "CurveParameters layout");
static_assert(sizeof(CurveParameters) == 100, "CurveParameters layout");
static_assert(offsetof(CurveBasePoint, p) == 0, "CurveBasePoint layout");
static_assert(offsetof(CurveBasePoint, n) == 76, "CurveBasePoint layout");
static_assert(offsetof(CurveBasePoint, nBits) == 152, "CurveBasePoint layout");
static_assert(sizeof(CurveBasePoint) == 156, "CurveBasePoint layout");
static_assert(offsetof(DKE, packed) == 0, "DKE layout");
static_assert(sizeof(DKE) == 64, "DKE layout");
static_assert(offsetof(SBoxSet, sBoxes) == 0, "SBoxSet layout");
static_assert(sizeof(SBoxSet) == 1024, "SBoxSet layout");
#endif

#ifdef __cplusplus

// Root of the host-facing key-media interface; it has no operations.
class VXDevice {
 protected:
  ~VXDevice() = default;
};

// A device or carrier object. Every name argument is a device name (the
// token's serial number written with "%06d", or a registered handle's
// number); reserved arguments are passed and not read.
class IVXVTNerit1C : public VXDevice {
 public:
  // Closes a connection the object holds and destroys the object.
  virtual void Release() = 0;
  // index 0, 1, ...: the token in that token reader; see VX_ENUM_*.
  // name: VX_DEVICE_NAME_BUFFER_SIZE bytes.
  virtual int EnumDevices(int index, char* name, uintptr_t reserved) = 0;
  // Writes the capability word first, always. With references (an array of
  // two) and no extension: the hardware-crypto and random-number objects;
  // "AliasExtension", "DeviceInfoExtension": reference 0 is that extension.
  virtual int GetApplication(const char* extension, uint32_t* capabilities,
                             void** references) = 0;
  virtual int Open(const char* name, const char* password, uint32_t flags) = 0;
  virtual int Close(const char* name, uintptr_t reserved) = 0;
  virtual int ChangePassword(const char* name, const char* newPassword, uintptr_t reserved) = 0;
  virtual int EraseStorage(const char* name, uintptr_t reserved) = 0;
  virtual int GetStoredKeyType(const char* name, uint32_t flag, uint32_t* type,
                               uintptr_t reserved) = 0;
  virtual int ReadObject(const char* name, uint32_t objectType, uint8_t* buffer,
                         uint32_t* length, uintptr_t extra) = 0;
  virtual int WriteObject(const char* name, uint32_t objectType, const uint8_t* data,
                          uint32_t length, uintptr_t reserved) = 0;
  virtual int DeviceReserved1(uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int GetJournalRecord(const char* name, uint32_t index, uint32_t* value,
                               char* operationText, char* detailText, char* resultText,
                               uintptr_t reserved) = 0;
  virtual int GetInfo(const char* name, uint32_t* infoByte, uint32_t* version,
                      uint32_t* infoWord, uint32_t* passwordFlag1, uint32_t* passwordFlag2,
                      uint32_t* triesLeft, uint32_t* maximumTries, uintptr_t reserved) = 0;
  virtual int DeviceReserved2(uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int GetDeviceInfoByte(const char* name, uint32_t* value) = 0;
  virtual int DeviceReserved3(uintptr_t, uintptr_t) = 0;
  virtual int DeviceReserved4(uintptr_t, uintptr_t) = 0;
  // The implementation's destructor, in the last place of the table: bit 0
  // of flags asks for the memory to be freed. Answers the object.
  virtual void* Destroy(uint32_t flags) = 0;

 protected:
  ~IVXVTNerit1C() = default;
};

// The device object's hardware cryptography. Operations answer 1 for
// success, 0 for failure. The table holds no destructor.
class ICSPHardware {
 public:
  virtual int CreateSigningKeyPair(CurveParameters* curve, CurveBasePoint* point,
                                   uint8_t* publicKey) = 0;
  virtual int CreateAgreementKeyPair(CurveParameters* curve, CurveBasePoint* point,
                                     uint8_t* publicKey) = 0;
  virtual int SignHash(const CurveParameters* curve, uintptr_t, const uint8_t* hash,
                       uint8_t* signature) = 0;
  virtual int WrapKey(uintptr_t, uintptr_t, const uint8_t* peerKey, const uint8_t* keyingData,
                      uint8_t* key, uintptr_t, uint8_t* mac) = 0;
  virtual int UnwrapKey(uintptr_t, uintptr_t, const uint8_t* peerKey, const uint8_t* keyingData,
                        uint8_t* wrappedKey, const void* sixth, const uint8_t* expectedMac) = 0;
  virtual int MatchSigningPublicKey(const CurveParameters* curve, uintptr_t,
                                    const uint8_t* publicKey) = 0;
  virtual int MatchAgreementPublicKey(const CurveParameters* curve, uintptr_t,
                                      const uint8_t* publicKey) = 0;
  virtual int LoadDKE(uintptr_t, uintptr_t, const uint8_t* table, uintptr_t) = 0;
  virtual int GetOrCreateStoredKey(uint8_t* value) = 0;
  virtual int ExportWrappedKey(uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag,
                               const uint8_t* keyingData, uint32_t keyingDataLength, uintptr_t,
                               uintptr_t, const uint8_t* key, uint8_t* wrapped) = 0;
  virtual int ImportWrappedKey(uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag,
                               const uint8_t* keyingData, uint32_t keyingDataLength, uintptr_t,
                               uintptr_t, const uint8_t* wrapped, uint8_t* key) = 0;
  virtual int HardwareReserved1(uintptr_t) = 0;
  virtual int HardwareReserved2(uintptr_t, uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int HardwareReserved3(uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int HardwareReserved4(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int HardwareReserved5(uintptr_t) = 0;
  virtual int HardwareReserved6(uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int HardwareReserved7(uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int HardwareReserved8(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int HardwareReserved9(uintptr_t) = 0;
  virtual int GetSignaturePublicKey(CurveParameters* curve, CurveBasePoint* point,
                                    uint8_t* publicKey) = 0;
  virtual int GetKeyAgreementPublicKey(CurveParameters* curve, CurveBasePoint* point,
                                       uint8_t* publicKey) = 0;
  virtual int HardwareReserved10(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) = 0;
  virtual int SignHashEx(const CurveParameters* curve, uintptr_t, uint32_t hashLength,
                         const uint8_t* hash, uint8_t* signature) = 0;
  virtual int ExportWrappedKeyWide(uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag,
                                   const uint8_t* keyingData, uint32_t keyingDataLength,
                                   uintptr_t, const uint8_t* key, uintptr_t, uint8_t* wrapped,
                                   uintptr_t) = 0;
  virtual int ImportWrappedKeyWide(uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag,
                                   const uint8_t* keyingData, uint32_t keyingDataLength,
                                   uintptr_t, const uint8_t* wrapped, uintptr_t, uint8_t* key,
                                   uintptr_t) = 0;

 protected:
  ~ICSPHardware() = default;
};

// The token's random numbers: 1 for success, 0 for failure.
class ICSPHardwareRNG {
 public:
  virtual int GenerateRandom(uint8_t* buffer, uint32_t length) = 0;

 protected:
  ~ICSPHardwareRNG() = default;
};

// "DeviceInfoExtension": the device object's information view.
class IVXDeviceInfoApplication {
 public:
  virtual int GetInterfaceVersion() = 0;
  virtual int InfoReserved1(uintptr_t, uintptr_t) = 0;
  virtual int InfoReserved2(uintptr_t, uintptr_t) = 0;
  virtual int GetPasswordTries(const char* name, uint32_t* triesLeft, uint32_t* maximum) = 0;
  virtual int GetPasswordFlags(const char* name, uint32_t* flag) = 0;
  virtual int InfoReserved3(uintptr_t, uintptr_t, uintptr_t, uintptr_t) = 0;

 protected:
  ~IVXDeviceInfoApplication() = default;
};

// "AliasExtension": the device model's object identifier.
class IVXAliasApplication {
 public:
  virtual int GetInterfaceVersion() = 0;
  // length: 26; buffer: VX_ALIAS_BUFFER_SIZE bytes. Answers 1.
  virtual int GetAlias(char* buffer, uint32_t* length) = 0;

 protected:
  ~IVXAliasApplication() = default;
};

extern "C" {
#else
typedef struct IVXVTNerit1C IVXVTNerit1C;
typedef struct CurveParameters CurveParameters;
typedef struct CurveBasePoint CurveBasePoint;
typedef struct DKE DKE;
typedef struct SBoxSet SBoxSet;
#endif

// 0 and the type name of index 0 or 1 (VX_TYPE_NAME_BUFFER_SIZE bytes);
// 1 for any other index, the buffer untouched.
VX_API_EXPORT int VX_API_CALL VXEnumDeviceTypes(int index, char* name);
// A new object of that type (compared byte for byte), owned by the caller;
// none for another name or when memory is exhausted.
VX_API_EXPORT IVXVTNerit1C* VX_API_CALL VXGetInterface(const char* typeName);
VX_API_EXPORT void VX_API_CALL VXFinalize(void);

typedef int(VX_API_CALL* VXEnumDeviceTypesFunction)(int index, char* name);
typedef IVXVTNerit1C*(VX_API_CALL* VXGetInterfaceFunction)(const char* typeName);
typedef void(VX_API_CALL* VXFinalizeFunction)(void);

#ifdef __cplusplus
}
#endif

#endif  // VX_VTOKNERIT1C_H
