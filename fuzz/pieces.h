// Piece sizes for fuzz targets that feed a streaming interface in calls of
// the sizes the input chooses:
//
//   fuzzing::Pieces pieces{provider.ConsumeBytesAsString(8), 80};
//   for (size_t at = 0; at < n;) { size_t k = pieces.Take(n - at); ...; at += k; }
//
// Each byte of the plan, cycled, gives a size below the bound; 0 is a
// zero-length call, never two in a row, so that the feeding gets on. An
// empty plan gives everything in one piece.
#ifndef FUZZ_PIECES_H_
#define FUZZ_PIECES_H_

#include <stddef.h>

#include <string>

namespace fuzzing {

struct Pieces {
  std::string plan;
  size_t bound;  // sizes are below it
  size_t next = 0;
  bool gave_zero = false;

  // Back to the plan's start.
  void Restart() {
    next = 0;
    gave_zero = false;
  }
  // The next size, at most left.
  size_t Take(size_t left) {
    if (plan.empty()) return left;
    size_t n = static_cast<unsigned char>(plan[next++ % plan.size()]) % bound;
    if (n == 0 && gave_zero) n = 1;
    gave_zero = n == 0;
    return n < left ? n : left;
  }
};

}  // namespace fuzzing

#endif  // FUZZ_PIECES_H_
