// Full containers made through the sibling library, the way a host makes
// them: keys with their parameters, DKE and reference, entry attributes,
// the container option and protection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/sibling/dravon_interface.h"

struct ParamSpec {
  enum Kind { kExplicit, kStandard, kNamed, kBlob } kind = kExplicit;
  CurveParameters curve = {};
  CurveBasePoint point = {};
  uint32_t index = 0;
  std::string oid;
  std::vector<uint8_t> blob;
  std::optional<std::vector<uint8_t>> dke;  // none: no table given
};

struct KeySpec {
  std::vector<uint8_t> bytes;
  bool blobForm = false;
  ParamSpec params;
  std::optional<std::vector<uint8_t>> dke;  // the key's own table
  uint32_t method = 1;                      // 1 or 2: which opening opens it
  std::string password;
  std::optional<std::vector<uint8_t>> reference;  // 32 bytes
};

struct EntrySpec {
  std::vector<KeySpec> keys;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> attributes;
};

struct ContainerSpec {
  std::vector<EntrySpec> entries;
  uint32_t option = 0;
  std::string attributePassword;
  std::optional<std::string> protection;
};

// The encoded container, or empty when a library call failed.
std::vector<uint8_t> BuildContainer(DravonInterface* library, const ContainerSpec& spec);

// Explicit records of standard polynomial-basis curve index.
ParamSpec StandardCurveParams(uint32_t index);
std::vector<uint8_t> StandardDke(uint32_t index);
std::vector<uint8_t> Pattern(size_t size, uint8_t seed);
