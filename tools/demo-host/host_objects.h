// The demo host's steps on a token's stored objects: a key container (types
// 0 to 15) or the further object (type 17) written from a seed and read back
// as a length and a digest, the stored container's type, and the erasure.
#pragma once

#include <cstdint>

#include "tools/demo-host/host_state.h"

// The bytes written for (length, seed): byte i is seed + 13 i + i / 8.
void MakeObjectBytes(uint32_t length, uint32_t seed, uint8_t* data);
// FNV-1a over the bytes, as read prints it.
uint32_t ObjectDigest(const uint8_t* data, uint32_t length);

void WriteStoredObject(HostToken* token, uint32_t type, uint32_t length, uint32_t seed);
void ReadStoredObject(HostToken* token, uint32_t type);
void ShowStoredKeyType(HostToken* token);
void EraseStorage(HostToken* token);
