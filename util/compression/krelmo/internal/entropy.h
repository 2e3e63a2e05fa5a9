// The output stage of the Krelmo encoder: writes one block (command count,
// command section, literal table and literal bytes) from the commands and
// literal bytes of the LZ77 pass. A cheap sample of the literal bytes
// decides whether they get the fixed-shape entropy code or are stored
// plainly.
//
//   Entropy entropy;
//   char* end = entropy.Compress(content, content_size, commands,
//                                command_count, output);
//
// output must hold MaxCompressedSize(content_size, command_count) bytes.
// An Entropy object is used by one thread at a time.
#ifndef UTIL_COMPRESSION_KRELMO_INTERNAL_ENTROPY_H_
#define UTIL_COMPRESSION_KRELMO_INTERNAL_ENTROPY_H_

#include <stddef.h>
#include <stdint.h>

namespace util {
namespace compression {
namespace krelmo {

class Entropy {
 public:
  Entropy() : output_start_(nullptr), output_(nullptr) {}

  // Bytes one block of content literal bytes and commands commands can
  // take at most.
  static size_t MaxCompressedSize(size_t content, size_t commands) {
    return ((25 * commands + 63) / 64 + (10 * content + 63) / 64) * 8 + 50;
  }

  // Writes the block; returns the position after it.
  char* Compress(const unsigned char* content, unsigned content_size,
                 const unsigned* commands, unsigned command_count,
                 char* output);

  // Writes the command section at output; its length in 64-bit words is
  // then GetWriteBitsOutputSize().
  int CompressCommands(const unsigned* commands, unsigned count, char* output);

  // Ors into masks[v] the sample bits of byte value v: ten offsets of each
  // whole 43-byte stretch of content.
  static void SampleContent(const unsigned char* content, unsigned n,
                            uint8_t masks[256]);

  // Whether the entropy code pays for itself, from the sample class
  // (0..15) of each byte value.
  static bool CountSamples(const uint8_t classes[256]);

  // Writes the table mask, the group bytes and the width flags for the
  // code lengths; returns their length (at most 48).
  static int BuildEntropyCodeBitmask(const uint8_t lengths[256], char* mask);

  // The start of the bit writer's output and the 64-bit words written
  // since StartWriteBits.
  char* GetWriteBitsOutput() const { return output_start_; }
  size_t GetWriteBitsOutputSize() const {
    return static_cast<size_t>(output_ - output_start_) / 8;
  }

 private:
  // The bit writer: fields of up to 60 bits, most significant bit first,
  // into little-endian 64-bit words. The accumulator and its bit count are
  // the caller's locals.
  void StartWriteBits(uint64_t* bits, int* count, char* output);
  void WriteBits(int n, uint64_t value, uint64_t* bits, int* count);
  void FlushBits(uint64_t bits, int count);

  char* output_start_;
  char* output_;
};

// The encoder's fixed tables, for tests: entry i of the sample-mask class
// table and of the copy tables (type, offset width, offset plus length
// width by length and offset class).
namespace testing {
int ExposeOrder(int i);
int ExposeKLengthBits(int i);
int ExposeKOffsetBits(int i);
int ExposeKBitsType(int i);
}  // namespace testing

}  // namespace krelmo
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_KRELMO_INTERNAL_ENTROPY_H_
