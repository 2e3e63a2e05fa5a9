#include "util/compression/krelmo/internal/entropy_code_builder.h"

#include "base/logging.h"

namespace util {
namespace compression {
namespace krelmo {

void EntropyCodeBuilder::FindLimits(const uint8_t classes[256]) {
  int counts[16] = {0};
  for (int x = 0; x < 256; ++x) ++counts[classes[x]];
  limit_32_ = -1;
  limit_96_ = -1;
  int total = 0;
  for (int c = 15; c >= 0; --c) {
    total += counts[c];
    if (limit_32_ < 0 && total >= 32) {
      limit_32_ = c;
      choose_at_limit_32_ = counts[c] - total + 32;
    }
    if (total >= 96) {
      limit_96_ = c;
      choose_at_limit_96_ =
          c == limit_32_ ? 64 : counts[c] - total + 96;
      break;
    }
  }
}

void EntropyCodeBuilder::ProduceSymbolOrder(const uint8_t classes[256],
                                            uint16_t codes[256],
                                            uint8_t lengths[256]) {
  CHECK_GE(limit_32_, 0);
  CHECK_GE(choose_at_limit_32_, 1);
  CHECK_GE(limit_96_, 0);
  CHECK_GE(choose_at_limit_96_, 1);
  int best_index = 0;       // next 6-bit code
  int next_best_index = 0;  // next 8-bit code
  for (int x = 0; x < 256; ++x) {
    const int k = classes[x];
    if (k >= limit_32_) {
      codes[x] = static_cast<uint16_t>(best_index++);
      lengths[x] = 6;
      if (k == limit_32_ && --choose_at_limit_32_ == 0) ++limit_32_;
    } else if (k < limit_96_) {
      codes[x] = static_cast<uint16_t>(0x300 + x);
      lengths[x] = 10;
    } else {
      codes[x] = static_cast<uint16_t>(0x80 + next_best_index++);
      lengths[x] = 8;
      if (k == limit_96_ && --choose_at_limit_96_ == 0) ++limit_96_;
    }
  }
  CHECK_EQ(32, best_index);
  CHECK_EQ(64, next_best_index);
}

}  // namespace krelmo
}  // namespace compression
}  // namespace util
