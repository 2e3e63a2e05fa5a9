// Chooses the Krelmo literal code of one block: from the sampled frequency
// class (0..15) of each byte value, the 32 values of the highest classes get
// 6-bit codes, the next 64 get 8-bit codes and the other 160 10-bit codes,
// ties broken in favour of lower byte values. Used by one thread at a time.
#ifndef UTIL_COMPRESSION_KRELMO_INTERNAL_ENTROPY_CODE_BUILDER_H_
#define UTIL_COMPRESSION_KRELMO_INTERNAL_ENTROPY_CODE_BUILDER_H_

#include <stdint.h>

namespace util {
namespace compression {
namespace krelmo {

class EntropyCodeBuilder {
 public:
  EntropyCodeBuilder()
      : limit_32_(-1),
        choose_at_limit_32_(0),
        limit_96_(-1),
        choose_at_limit_96_(0) {}

  // Finds the class boundaries of the 32 and the 96 most frequent values.
  void FindLimits(const uint8_t classes[256]);

  // Gives each byte value its code and code length (6, 8 or 10): the n-th
  // 6-bit value the code n, the n-th 8-bit value 0x80 + n, any other value
  // x 0x300 + x. Runs once after FindLimits.
  void ProduceSymbolOrder(const uint8_t classes[256], uint16_t codes[256],
                          uint8_t lengths[256]);

 private:
  int limit_32_;
  int choose_at_limit_32_;  // values of class limit_32_ still to get 6 bits
  int limit_96_;
  int choose_at_limit_96_;  // values of class limit_96_ still to get 8 bits
};

}  // namespace krelmo
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_KRELMO_INTERNAL_ENTROPY_CODE_BUILDER_H_
