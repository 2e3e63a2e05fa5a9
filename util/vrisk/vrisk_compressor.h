// VriskCompressor(): the Vrisk codec behind the generic compressor
// interface, for callers that choose a codec at run time.
//
//   util::compression::Compressor* c = util::compression::VriskCompressor();
//   c->Compress(input, &packed);
//
// One stateless instance, built once on first use and never destroyed;
// every thread gets the same pointer and may use it at once.
#ifndef UTIL_VRISK_VRISK_COMPRESSOR_H_
#define UTIL_VRISK_VRISK_COMPRESSOR_H_

#include "util/compression/compressor.h"

namespace util {
namespace compression {

Compressor* VriskCompressor();

}  // namespace compression
}  // namespace util

#endif  // UTIL_VRISK_VRISK_COMPRESSOR_H_
