#include "containers/parameters/named_curve_571.h"

// The curve B-571 of FIPS 186 (coefficient b and order n) over
// t^571 + t^10 + t^5 + t^2 + 1, with the base point of the named set; words
// least significant first.
const CurveParameters kNamedCurve571 = {
    1,
    {
     0x2955727a, 0x7ffeff7f, 0x39baca0c, 0x520e4de7,
     0x78ff12aa, 0x4afd185a, 0x56a66e29, 0x2be7ad67,
     0x8efa5933, 0x84ffabbd, 0x4a9a18ad, 0xcd6ba8ce,
     0xcb8ceff1, 0x5c6a97ff, 0xb7f3d62f, 0xde297117,
     0x2221f295, 0x02f40e7e, 0x00000000,
    },
    571, 10, 5, 2, 2,
};

const CurveBasePoint kNamedCurve571Point = {
    {
     0xcdeff87e, 0xc5765bc9, 0x12e028af, 0x66b5da9e,
     0x7339ca8b, 0x9824c808, 0x8ad07e7a, 0x8e5f8c66,
     0xdecd2453, 0x83605d45, 0x8541002c, 0xe2901dcd,
     0x826fc1f5, 0xf7ca0ebd, 0x4d17857b, 0xe809a991,
     0x0b787fed, 0x00000077, 0x00000000,
    },
    {
     0x2fe84e47, 0x8382e9bb, 0x5174d66e, 0x161de93d,
     0xc7dd9ca1, 0x6823851e, 0x08059b18, 0xff559873,
     0xe661ce18, 0xffffffff, 0xffffffff, 0xffffffff,
     0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff,
     0xffffffff, 0x03ffffff, 0x00000000,
    },
    570,
};
