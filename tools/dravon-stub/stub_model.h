// What the stand-in keeps for containers, keys and domain parameters, and its
// own container codec.
//
// Container layout, version 1 (all integers little-endian):
//   "DRVC"  u16 version (1)  u16 flags (bit 0: protected)  u32 option
//   u16 entry count, then each entry as  u32 length  + entry bytes:
//     u16 key count, then each key as  u32 length  + key bytes:
//       u8 method (1 or 2)  u32 key option  u8 has reference [32 reference]
//       16 salt  32 check  u8 blob form  u8 has DKE [64 DKE]  parameters
//       u16 sealed length  sealed key bytes
//     u16 attribute count, then each:
//       u16 identifier length  identifier  u32 option  u32 value length
//       value  32 tag
//   when protected: 32 protection tag over every byte before it.
// Parameters: u8 form, then by form
//   1 explicit: 100-byte CurveParameters, 156-byte CurveBasePoint (words LE)
//   2 standard: u32 index (polynomial-basis curve of the built-in table)
//   3 named:    u16 length + identifier
//   4 blob:     u16 length + bytes
//   forms 1 to 3 go on with u8 has DKE [64 DKE].
// A key is sealed under its password: byte j is XORed with the keystream
// Kupyna-256(method, password, salt, j / 32); check is
// Kupyna-256("check", method, password, salt). An attribute's tag is
// Kupyna-256(password, identifier, value); the protection tag is
// Kupyna-256(password, bytes before it). Decoding refuses (nonzero) any
// length that runs past its record, a record with bytes left over, an
// unknown version, form or method, and counts above kStubMaxItems.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/vtoknerit1c.h"

constexpr uint32_t kStubMaxItems = 256;
constexpr uint32_t kStubMaxKeyData = 76;
constexpr uint16_t kStubContainerVersion = 1;

using Bytes = std::vector<uint8_t>;

struct Dke {
  bool present = false;
  uint8_t table[64] = {};
};

struct Params {
  enum Form : uint8_t { kNone = 0, kExplicit = 1, kStandard = 2, kNamed = 3, kBlob = 4 };
  Form form = kNone;
  CurveParameters curve = {};
  CurveBasePoint point = {};
  uint32_t index = 0;
  std::string oid;
  Bytes blob;
  Dke dke;
};

struct KeyModel {
  Bytes bytes;
  bool blobForm = false;
  Params params;
  Dke dke;
};

struct LockedKey {
  uint8_t method = 1;
  uint32_t option = 0;
  uint8_t salt[16] = {};
  uint8_t check[32] = {};
  bool blobForm = false;
  Params params;
  Dke dke;
  Bytes sealed;
};

struct EntryKey {
  LockedKey key;
  bool hasReference = false;
  uint8_t reference[32] = {};
};

struct Attribute {
  std::string oid;
  uint32_t option = 0;
  Bytes value;
  uint8_t tag[32] = {};
};

struct Entry {
  std::vector<EntryKey> keys;
  std::vector<Attribute> attributes;
};

struct Container {
  uint32_t option = 0;
  bool isProtected = false;
  uint8_t tag[32] = {};
  Bytes body;  // the decoded bytes before the tag
  std::vector<Entry> entries;
};

// Kupyna-256 over the parts in order.
struct Part {
  const void* data;
  size_t size;
};
void StubHash(std::initializer_list<Part> parts, uint8_t out[32]);

// Seals and opens key bytes; Open answers false for a wrong password.
LockedKey SealKey(const KeyModel& key, uint8_t method, const char* password, uint32_t option);
bool OpenKey(const LockedKey& locked, const char* password, KeyModel* out);
void TagAttribute(Attribute* attribute, const char* password);
bool AttributeTagMatches(const Attribute& attribute, const char* password);

Bytes EncodeContainer(const Container& container, const char* protectionPassword);
// 0, or a nonzero answer for malformed bytes.
int DecodeContainer(const uint8_t* data, size_t size, Container* out);
bool ProtectionMatches(const Container& container, const char* password);

// Content as text, for comparison in tests: option, then per entry the keys
// (opened with the password; a standard reference as "standard i => "
// followed by its curve records as explicit ones are written, an absent or standard parameter DKE and key DKE written as
// "std") and the attributes. 0, or nonzero when the bytes or a password fail.
int DescribeContainer(const uint8_t* data, size_t size, const char* password, std::string* out);
