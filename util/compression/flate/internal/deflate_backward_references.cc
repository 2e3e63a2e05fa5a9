#include "util/compression/flate/internal/deflate_backward_references.h"

#include <algorithm>

#include "util/compression/flate/internal/deflate_hashers.h"

namespace util {
namespace compression {

template <typename H>
void FindBackwardReferences(size_t n, size_t position, const uint8_t* ring,
                            size_t mask, size_t window_size, H* hasher,
                            LiteralOrCopy* commands, int* count) {
  using deflate_internal::Match;
  const uint32_t end = static_cast<uint32_t>(position + n);
  uint32_t i = static_cast<uint32_t>(position);
  uint32_t skip = i + 64;
  LiteralOrCopy* out = commands;
  auto literal = [&](uint32_t p) { *out++ = LiteralOrCopy::Literal(ring[p & mask]); };
  auto store_run = [&](uint32_t from, uint32_t length) {
    for (uint32_t p = from; p < from + length; ++p) hasher->Store(ring, mask, p);
  };

  while (i + 4 < end) {
    const size_t limit = std::min<size_t>(window_size, i);
    Match m;
    if (hasher->FindLongestMatch(ring, mask, i, end - i, limit, 0, &m)) {
      if (m.length < 258) {
        for (int tries = 0; tries < 4; ++tries) {
          const uint32_t next = i + 1;
          const int initial = std::min<int>(m.length, static_cast<int>(end - next));
          Match lazy;
          if (!hasher->FindLongestMatch(ring, mask, next, end - next, limit, initial, &lazy) ||
              lazy.length < m.length + 2 || lazy.score <= m.score + 7) {
            break;
          }
          literal(i);
          hasher->Store(ring, mask, i);
          i = next;
          m = lazy;
          if (m.length >= 258) break;
        }
      }
      skip = i + 2 * m.length + 64;
      uint32_t length = static_cast<uint32_t>(m.length);
      bool split = false;
      while (length > 258) {
        *out++ = LiteralOrCopy::Copy(258, m.distance);
        store_run(i, 258);
        i += 258;
        length -= 258;
        split = true;
      }
      if (split && (m.distance > 65535 || length < 24)) continue;
      *out++ = LiteralOrCopy::Copy(length, m.distance);
      store_run(i, length);
      i += length;
    } else {
      literal(i);
      hasher->Store(ring, mask, i);
      uint32_t j = i + 1;
      if (j > skip) {
        if (j > skip + 256) {
          const uint32_t stop = std::min(i + 17, end - 4);
          for (; j < stop; j += 4) {
            literal(j);
            literal(j + 1);
            literal(j + 2);
            literal(j + 3);
            hasher->Store(ring, mask, j);
          }
        } else {
          const uint32_t stop = std::min(i + 9, end - 2);
          for (; j < stop; j += 2) {
            literal(j);
            literal(j + 1);
            hasher->Store(ring, mask, j);
          }
        }
      }
      i = j;
    }
  }
  for (; i < end; ++i) literal(i);
  *count = static_cast<int>(out - commands);
}

#define QUARROW_INSTANTIATE(H)                                                   \
  template void FindBackwardReferences<H>(size_t, size_t, const uint8_t*,       \
                                          size_t, size_t, H*, LiteralOrCopy*, \
                                          int*);
QUARROW_INSTANTIATE(H1)
QUARROW_INSTANTIATE(H2)
QUARROW_INSTANTIATE(H3)
QUARROW_INSTANTIATE(H4)
QUARROW_INSTANTIATE(H5)
QUARROW_INSTANTIATE(H6)
QUARROW_INSTANTIATE(H7)
#undef QUARROW_INSTANTIATE

}  // namespace compression
}  // namespace util
