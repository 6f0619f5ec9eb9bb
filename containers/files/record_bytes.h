// The domain-parameter records as file bytes: every word little-endian, in
// field order, with no padding.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"

inline constexpr uint32_t kCurveParametersBytes = 100;
inline constexpr uint32_t kCurveBasePointBytes = 156;
inline constexpr uint32_t kDKEBytes = 64;
inline constexpr uint32_t kSBoxSetBytes = 1024;

void StoreCurveParameters(const CurveParameters& curve, uint8_t* bytes);
void LoadCurveParameters(const uint8_t* bytes, CurveParameters* curve);
void StoreCurveBasePoint(const CurveBasePoint& point, uint8_t* bytes);
void LoadCurveBasePoint(const uint8_t* bytes, CurveBasePoint* point);
