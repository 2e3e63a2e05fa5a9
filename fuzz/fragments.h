// Inputs of fuzz targets cut into fragments where the input itself says,
// so that readers of chained buffers meet their pieces' edges anywhere:
//
//   StringPiece cuts, bytes;
//   fuzzing::SplitCuts(input, &cuts, &bytes);
//   Cord c = fuzzing::FragmentedCord(bytes, cuts);  // no copy of bytes
//
// Each byte of cuts gives the length (1 to 16) of the next fragment; the
// last fragment takes the rest. The Cord points into bytes, which must
// outlive it.
#ifndef FUZZ_FRAGMENTS_H_
#define FUZZ_FRAGMENTS_H_

#include <stddef.h>

#include <algorithm>

#include "strings/cord.h"
#include "strings/stringpiece.h"

namespace fuzzing {

// Up to 8 leading bytes of input before a 0xFF are the cuts, the rest the
// payload; without such a mark there are no cuts and all is payload.
inline void SplitCuts(StringPiece input, StringPiece* cuts, StringPiece* payload) {
  const size_t mark = static_cast<size_t>(input.find('\xff'));
  if (mark <= 8) {
    *cuts = input.substr(0, mark);
    *payload = input.substr(mark + 1);
  } else {
    *cuts = StringPiece();
    *payload = input;
  }
}

inline Cord FragmentedCord(StringPiece bytes, StringPiece cuts) {
  Cord cord;
  const size_t size = static_cast<size_t>(bytes.size());
  const size_t ncuts = static_cast<size_t>(cuts.size());
  size_t at = 0;
  for (size_t k = 0; at < size; ++k) {
    const size_t want = k < ncuts ? 1 + static_cast<unsigned char>(cuts[k]) % 16 : size - at;
    const size_t take = std::min(want, size - at);
    cord.AppendExternalMemory(StringPiece(bytes.data() + at, take), nullptr,
                              [](StringPiece, void*) {});
    at += take;
  }
  return cord;
}

}  // namespace fuzzing

#endif  // FUZZ_FRAGMENTS_H_
