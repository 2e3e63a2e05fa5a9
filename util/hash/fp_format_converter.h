// Reads IEEE floating-point numbers stored in a fixed byte order:
//
//   double d = FPFormatConverter<double, uint64, &LittleEndian::ToHost64,
//                                &LittleEndian::FromHost64>::LoadFromBuf(p);
//
// The 8 (or 4) bytes at p are read as an integer in the stored order,
// converted to the host's, and their bits taken as the number.
#ifndef UTIL_HASH_FP_FORMAT_CONVERTER_H_
#define UTIL_HASH_FP_FORMAT_CONVERTER_H_

#include <string.h>

#include "base/integral_types.h"

template <typename FP, typename Int, Int (*ToHost)(Int), Int (*FromHost)(Int)>
struct FPFormatConverter {
  static_assert(sizeof(FP) == sizeof(Int), "the number and its bits differ in size");

  // The bits of an integer in host order, as a number.
  static FP ToHostFP(Int bits) {
    FP value;
    memcpy(&value, &bits, sizeof value);
    return value;
  }

  // The number stored at p.
  static FP LoadFromBuf(const char* p) {
    Int stored;
    memcpy(&stored, p, sizeof stored);
    return ToHostFP(ToHost(stored));
  }
};

#endif  // UTIL_HASH_FP_FORMAT_CONVERTER_H_
