#include "util/compression/flate/internal/deflate_hashers.h"

namespace util {
namespace compression {

HashersForQuality::HashersForQuality(int level) : level_(level) {
  switch (level) {
    case 0:
    case 1:
      h1_.reset(new H1);
      break;
    case 2:
    case 3:
      h2_.reset(new H2);
      break;
    case 4:
      h3_.reset(new H3);
      break;
    case 5:
    case 6:
      h4_.reset(new H4);
      break;
    case 7:
      h5_.reset(new H5);
      break;
    case 8:
      h6_.reset(new H6);
      break;
    case 9:
      h7_.reset(new H7);
      break;
    default:
      break;
  }
}

void HashersForQuality::Clear() {
  Visit([](auto* h) { h->Clear(); });
}

void HashersForQuality::ClearFor(const uint8_t* ring, size_t mask, uint32_t start,
                                 size_t count) {
  Visit([&](auto* h) { h->ClearFor(ring, mask, start, count); });
}

void HashersForQuality::StoreHashes(const uint8_t* data, size_t count, int start,
                                    int mask) {
  Visit([&](auto* h) {
    for (size_t i = 0; i < count; ++i) {
      h->Store(data, static_cast<size_t>(mask), static_cast<uint32_t>(start + i));
    }
  });
}

}  // namespace compression
}  // namespace util
