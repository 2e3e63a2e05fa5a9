// Vrisk decompression from and into Cords, reading and writing fragment by
// fragment without flattening.
//
//   Cord out;
//   if (!vrisk::Uncompress(compressed_cord, &out)) ...   // malformed
//
// Functions without state; any thread.
#ifndef UTIL_VRISK_VRISK_CORD_H_
#define UTIL_VRISK_VRISK_CORD_H_

#include <string>

#include "strings/cord.h"
#include "util/vrisk/vrisk_sinksource.h"

namespace vrisk {

// Into a string (replacing it); false on malformed input.
bool Uncompress(const Cord& compressed, std::string* uncompressed);
// Into a Cord (cleared first), taking decoded blocks without copying.
bool Uncompress(const Cord& compressed, Cord* uncompressed);
// The decodable prefix of the data.
Cord UncompressAsMuchAsPossible(Source* compressed);
bool IsValidCompressedBuffer(const Cord& compressed);

}  // namespace vrisk

#endif  // UTIL_VRISK_VRISK_CORD_H_
