// What a token's firmware version allows: every decision that depends on the
// `version` byte of a connection is made here.
#pragma once

#include <cstdint>

// Version 1 numbers its pages from 64 and its sectors from 2.
constexpr uint32_t PageIndexOffset(uint8_t version) { return version == 1 ? 64 : 0; }
constexpr uint32_t SectorIndexOffset(uint8_t version) { return version == 1 ? 2 : 0; }

// Below version 3 a signing key is generated the older way.
constexpr bool UsesOlderSigningKeyGeneration(uint8_t version) { return version < 3; }

// GenerateValue from version 7 on; before, it is refused with
// kStatusInvalidRequest, nothing sent.
constexpr bool HasGenerateValue(uint8_t version) { return version >= 7; }

// The public area: 1,024 bytes (32 pages) below version 8, else 4,096 (128 pages).
constexpr uint32_t PublicAreaSize(uint8_t version) { return version < 8 ? 1024 : 4096; }

// GetTime, SetTime and ReadJournal from version 9 on; before, they are
// refused with kStatusNotSupported, nothing sent.
constexpr bool HasClockAndJournal(uint8_t version) { return version >= 9; }

// Below version 10 random bytes from GetRandom pass the repeat test.
constexpr bool RandomNeedsRepeatTest(uint8_t version) { return version < 10; }

// GetState above version 10; up to 10 it is refused with kStatusNotSupported,
// nothing sent.
constexpr bool HasGetState(uint8_t version) { return version > 10; }

// Above version 13 formatting sends FormatDstu instead of Format.
constexpr bool FormatsWithDstu(uint8_t version) { return version > 13; }
