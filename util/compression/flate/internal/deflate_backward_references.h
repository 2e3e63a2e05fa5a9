// The parser of the deflate compressor: turns the new bytes of a block into
// literal and copy commands, with lazy matching and, in stretches without
// copies, a growing stride.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_BACKWARD_REFERENCES_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_BACKWARD_REFERENCES_H_

#include <stddef.h>
#include <stdint.h>

#include "util/compression/flate/internal/deflate_commands.h"

namespace util {
namespace compression {

// Parses the n bytes at stream position `position` of the ring (addressed
// by position & mask, readable up to 64 KiB past its end) into at most n
// commands, with copies no farther back than window_size. Instantiated for
// the seven tables of deflate_hashers.h.
template <typename H>
void FindBackwardReferences(size_t n, size_t position, const uint8_t* ring,
                            size_t mask, size_t window_size, H* hasher,
                            LiteralOrCopy* commands, int* count);

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_BACKWARD_REFERENCES_H_
