// MTRandom: the 624-word Mersenne Twister. Seeded from a 32-bit value, a
// word array (the published array initialisation), a byte string, a raw
// state, a whole context or weak sources. The 32-bit seeding uses the
// multiplier 1664525, so its stream differs from the reference one of the
// same seed. Bytes come from a buffered word, least significant first.
// The state is zeroed on destruction. Not thread-safe.
#ifndef UTIL_RANDOM_MTRANDOM_H_
#define UTIL_RANDOM_MTRANDOM_H_

#include "base/integral_types.h"
#include "strings/stringpiece.h"
#include "util/random/random_base.h"

class MTRandom : public RandomBase {
 public:
  static constexpr int kMTNumWords = 624;

  // The whole generator state.
  struct MTContext {
    int8 bytes_left;     // bytes still unread in byte_buffer
    int32 next_index;    // next output word; 624: regenerate first
    uint32 byte_buffer;  // the word Rand8 is consuming
    uint32 mt[kMTNumWords];
  };

  explicit MTRandom(uint32 seed) { Reset(seed); }
  // seed_str must not be empty; its bytes are read as little-endian words.
  explicit MTRandom(StringPiece seed_str) { Reset(seed_str); }
  // num_words must be 624: the words are the raw state.
  MTRandom(const uint32* words, int num_words) { Reset(words, num_words); }
  MTRandom() { Reset(); }
  explicit MTRandom(const MTContext& context) { Reset(context); }
  ~MTRandom() override;

  void Reset(uint32 seed);
  void Reset(StringPiece seed_str);
  void Reset(const uint32* words, int num_words);
  void Reset();
  void Reset(const MTContext& context);

  MTRandom* Clone() const override;
  uint8 Rand8() override;
  uint16 Rand16() override;
  uint32 Rand32() override;
  uint64 Rand64() override;

 protected:
  void InitSeed(uint32 seed);
  // The published initialisation from a key array; seed_length > 0.
  void InitArray(const uint32* key, int seed_length);
  void InitRaw(const uint32* words, int num_words);
  // Regenerates all 624 words.
  void Cycle();

 private:
  static const uint32 kMatrix[2];

  MTContext context_;
};

#endif  // UTIL_RANDOM_MTRANDOM_H_
