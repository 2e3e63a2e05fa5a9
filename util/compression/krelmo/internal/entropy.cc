#include "util/compression/krelmo/internal/entropy.h"

#include <string.h>

#include <array>

#include "base/logging.h"
#include "util/compression/krelmo/internal/entropy_code_builder.h"
#include "util/compression/krelmo/internal/lz77.h"

namespace util {
namespace compression {
namespace krelmo {
namespace {

// The class of each 5-bit sample mask: more and more evenly spread sample
// hits give higher classes.
constexpr uint8_t g_order[32] = {0, 3, 2, 7, 2, 7, 5, 11, 2, 7, 5,  11, 5,  11, 9,  14,
                                 1, 6, 4, 10, 4, 10, 8, 13, 4, 10, 8, 13, 8, 13, 12, 15};

// The sample weight of each class.
constexpr int kSampleWeights[16] = {33,  81,  86,  93,  145, 157, 161, 177,
                                    239, 266, 270, 312, 387, 492, 717, 1000};

// The copy type for floor(log2 length) - 2 (0..4) and
// floor(log2((offset - 1) | 1)) (0..15).
constexpr int CopyTypeFor(int length_class, int offset_class) {
  if (length_class == 0) return offset_class <= 9 ? 2 : offset_class <= 12 ? 3 : 4;
  if (length_class == 1) return offset_class <= 9 ? 5 : 6;
  return 7;
}

struct CopyTables {
  std::array<uint8_t, 80> bits_type;
  std::array<uint8_t, 80> offset_bits;
  std::array<uint8_t, 80> length_bits;  // offset width plus length width
};

constexpr CopyTables MakeCopyTables() {
  CopyTables t{};
  for (int i = 0; i < 80; ++i) {
    const CopyType& type = kCopyTypes[CopyTypeFor(i / 16, i % 16)];
    t.bits_type[i] = static_cast<uint8_t>(CopyTypeFor(i / 16, i % 16));
    t.offset_bits[i] = static_cast<uint8_t>(type.offset_bits);
    t.length_bits[i] = static_cast<uint8_t>(type.offset_bits + type.length_bits);
  }
  return t;
}

constexpr CopyTables kCopyTables = MakeCopyTables();
constexpr const std::array<uint8_t, 80>& kBitsType = kCopyTables.bits_type;
constexpr const std::array<uint8_t, 80>& kOffsetBits = kCopyTables.offset_bits;
constexpr const std::array<uint8_t, 80>& kLengthBits = kCopyTables.length_bits;

// The length base of the chosen type, by floor(log2 length).
constexpr uint8_t kLengthPlus[8] = {4, 4, 4, 8, 4, 4, 4, 4};

inline int Log2Floor(uint32_t n) { return 31 - __builtin_clz(n); }

inline void Store64(char* p, uint64_t v) { memcpy(p, &v, sizeof v); }

}  // namespace

namespace testing {
int ExposeOrder(int i) { return g_order[i]; }
int ExposeKLengthBits(int i) { return kLengthBits[i]; }
int ExposeKOffsetBits(int i) { return kOffsetBits[i]; }
int ExposeKBitsType(int i) { return kBitsType[i]; }
}  // namespace testing

void Entropy::StartWriteBits(uint64_t* bits, int* count, char* output) {
  output_start_ = output;
  output_ = output;
  *bits = 0;
  *count = 0;
}

inline void Entropy::WriteBits(int n, uint64_t value, uint64_t* bits,
                               int* count) {
  if (*count + n < 64) {
    *bits = (*bits << n) | value;
    *count += n;
  } else {
    const int rest = n + *count - 64;
    Store64(output_, (*bits << (64 - *count)) | (value >> rest));
    output_ += 8;
    *bits = value;
    *count = rest;
  }
}

void Entropy::FlushBits(uint64_t bits, int count) {
  if (count > 0) {
    Store64(output_, bits << (64 - count));
    output_ += 8;
  }
}

int Entropy::CompressCommands(const unsigned* commands, unsigned count,
                              char* output) {
  uint64_t bits;
  int nbits;
  StartWriteBits(&bits, &nbits, output);
  for (unsigned i = 0; i < count; ++i) {
    const unsigned command = commands[i];
    if (!CommandIsCopy(command)) {
      const uint32_t l = command - 1;
      if (l < 53) {
        WriteBits(8, l, &bits, &nbits);
      } else {
        const int nb = Log2Floor(l) + 1;
        WriteBits(nb + 8, (uint64_t{47} + nb) << nb | l, &bits, &nbits);
      }
    } else {
      const unsigned length = CommandCopyLength(command);
      const unsigned offset = CommandCopyOffset(command);
      const int length_log = Log2Floor(length);
      const int idx = 16 * (length_log - 2) + Log2Floor((offset - 1) | 1);
      const int offset_bits = kOffsetBits[idx];
      const int width = kLengthBits[idx] + 3;
      const uint64_t value =
          uint64_t{kBitsType[idx]} << kLengthBits[idx] |
          uint64_t{length - kLengthPlus[length_log]} << offset_bits |
          (offset - 1);
      WriteBits(width, value, &bits, &nbits);
    }
  }
  FlushBits(bits, nbits);
  return 0;
}

void Entropy::SampleContent(const unsigned char* content, unsigned n,
                            uint8_t masks[256]) {
  memset(masks, 0, 256);
  const unsigned stretches = n / 43;
  for (unsigned i = 0; i < stretches; ++i) {
    const unsigned char* p = content + 43 * i;
    masks[p[0]] |= 1;
    masks[p[2]] |= 2;
    masks[p[7]] |= 4;
    masks[p[13]] |= 8;
    masks[p[16]] |= 16;
    masks[p[23]] |= 1;
    masks[p[25]] |= 2;
    masks[p[30]] |= 4;
    masks[p[36]] |= 8;
    masks[p[39]] |= 1;
  }
}

bool Entropy::CountSamples(const uint8_t classes[256]) {
  // Counted in 8 bits: value 0 joins only when its class is not full, so
  // that 256 values of one class cannot wrap to 0.
  uint8_t h[16] = {0};
  for (int x = 255; x >= 1; --x) ++h[classes[x]];
  if (h[classes[0]] < 255) ++h[classes[0]];

  int w[16];
  memcpy(w, kSampleWeights, sizeof w);
  int rest = 43000;
  for (int c = 0; c < 15; ++c) rest -= w[c] * h[c];
  if (h[15] > 0) {
    w[15] = rest / h[15];
    if (w[15] < 1000) w[15] = 1000;
  }

  int top = 0;
  int need = 32;
  int c = 15;
  while (need > 0) {
    top += w[c] * h[c];
    need -= h[c];
    --c;
  }
  top += w[c + 1] * need;

  int bottom = 0;
  need = 160;
  c = 0;
  while (need > 0) {
    bottom += w[c] * h[c];
    need -= h[c];
    ++c;
  }
  bottom += w[c - 1] * need;

  return 6 * top + 352 > 10 * bottom;
}

int Entropy::BuildEntropyCodeBitmask(const uint8_t lengths[256], char* mask) {
  uint8_t group_bytes[32];
  uint32_t m = 0;
  int groups = 0;
  for (int g = 0; g < 32; ++g) {
    uint8_t members = 0;
    for (int k = 0; k < 8; ++k) {
      if (lengths[8 * g + k] != 10) members |= static_cast<uint8_t>(0x80 >> k);
    }
    if (members != 0) {
      m |= 0x80000000u >> g;
      group_bytes[groups++] = members;
    }
  }
  char* out = mask;
  *out++ = static_cast<char>(m >> 24);
  *out++ = static_cast<char>(m >> 16);
  *out++ = static_cast<char>(m >> 8);
  *out++ = static_cast<char>(m);
  memcpy(out, group_bytes, static_cast<size_t>(groups));
  out += groups;
  // One flag per table symbol in ascending order: 1 for a 6-bit code.
  memset(out, 0, 12);
  int flag = 0;
  for (int x = 0; x < 256; ++x) {
    if (lengths[x] == 10) continue;
    if (lengths[x] == 6) out[flag >> 3] |= static_cast<char>(0x80 >> (flag & 7));
    ++flag;
  }
  const int mask_length = 4 + groups + 12;
  CHECK_LE(mask_length, 48);
  return mask_length;
}

char* Entropy::Compress(const unsigned char* content, unsigned content_size,
                        const unsigned* commands, unsigned command_count,
                        char* output) {
  uint8_t classes[256];
  bool entropy_coded = false;
  if (content_size > 200) {
    SampleContent(content, content_size, classes);
    for (int x = 0; x < 256; ++x) classes[x] = g_order[classes[x]];
    entropy_coded = CountSamples(classes);
  }

  output[0] = static_cast<char>(command_count);
  output[1] = static_cast<char>(command_count >> 8);
  CompressCommands(commands, command_count, output + 2);
  char* out = output_;

  if (!entropy_coded) {
    memset(out, 0, 4);
    memcpy(out + 4, content, content_size);
    return out + 4 + content_size;
  }

  EntropyCodeBuilder builder;
  uint16_t codes[256];
  uint8_t lengths[256];
  builder.FindLimits(classes);
  builder.ProduceSymbolOrder(classes, codes, lengths);
  out += BuildEntropyCodeBitmask(lengths, out);

  uint64_t bits;
  int nbits;
  StartWriteBits(&bits, &nbits, out);
  const unsigned char* p = content;
  const unsigned char* const end = content + content_size;
  // Six codes of at most 10 bits make one write.
  while (end - p >= 6) {
    uint64_t value = 0;
    int width = 0;
    for (int i = 0; i < 6; ++i) {
      value = value << lengths[p[i]] | codes[p[i]];
      width += lengths[p[i]];
    }
    WriteBits(width, value, &bits, &nbits);
    p += 6;
  }
  for (; p < end; ++p) WriteBits(lengths[*p], codes[*p], &bits, &nbits);
  FlushBits(bits, nbits);
  return output_;
}

}  // namespace krelmo
}  // namespace compression
}  // namespace util
