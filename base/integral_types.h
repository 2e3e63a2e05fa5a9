// The fixed-width integer names used throughout the tree, and their limits.
// Plain char is unsigned in this system (the build passes -funsigned-char);
// int8 is explicitly signed.
#ifndef BASE_INTEGRAL_TYPES_H_
#define BASE_INTEGRAL_TYPES_H_

#include <cstdint>

typedef signed char int8;
typedef int16_t int16;
typedef int32_t int32;
typedef int64_t int64;

typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef uint64_t uint64;

typedef unsigned long uword_t;

typedef int32_t char32;  // a Unicode code point

static const uint8 kuint8max = static_cast<uint8>(0xFF);
static const uint16 kuint16max = static_cast<uint16>(0xFFFF);
static const uint32 kuint32max = static_cast<uint32>(0xFFFFFFFF);
static const uint64 kuint64max = static_cast<uint64>(0xFFFFFFFFFFFFFFFFull);
static const int8 kint8min = static_cast<int8>(-0x7F - 1);
static const int8 kint8max = static_cast<int8>(0x7F);
static const int16 kint16min = static_cast<int16>(-0x7FFF - 1);
static const int16 kint16max = static_cast<int16>(0x7FFF);
static const int32 kint32min = static_cast<int32>(-0x7FFFFFFF - 1);
static const int32 kint32max = static_cast<int32>(0x7FFFFFFF);
static const int64 kint64min = static_cast<int64>(-0x7FFFFFFFFFFFFFFFll - 1);
static const int64 kint64max = static_cast<int64>(0x7FFFFFFFFFFFFFFFll);

#endif  // BASE_INTEGRAL_TYPES_H_
