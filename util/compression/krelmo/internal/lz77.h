// The LZ77 pass of the Krelmo encoder and the command words that encoder
// and decoders share.
//
// A block of at most kBlockSize input bytes becomes a list of command words
// (literal runs and copies) and a separate run of the literal bytes; the
// entropy stage (entropy.h) then writes them out. One LZ77 object keeps its
// buffers and hash table across blocks and calls; it serves one thread at a
// time.
#ifndef UTIL_COMPRESSION_KRELMO_INTERNAL_LZ77_H_
#define UTIL_COMPRESSION_KRELMO_INTERNAL_LZ77_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "base/macros.h"

namespace util {
namespace compression {
namespace krelmo {

// Input bytes per block; copies reach back at most this far.
constexpr size_t kBlockSize = 65536;

// Command words. A literal run of L bytes (1..65536) is the word L; a copy
// is length << 24 | 1 << 23 | offset, offset 1..65536.
inline bool CommandIsCopy(unsigned command) {
  return (command & (1u << 23)) != 0;
}
inline unsigned CommandCopyLength(unsigned command) { return command >> 24; }
inline unsigned CommandCopyOffset(unsigned command) {
  return command & 0x1ffff;
}
inline unsigned CommandCopy(unsigned length, unsigned offset) {
  return (length << 24) | (1u << 23) | offset;
}

// The copy command types 2..7 of the command section: the widths of the
// length and offset fields and the length the length field counts from.
struct CopyType {
  int length_bits;
  int length_base;
  int offset_bits;
};
inline constexpr CopyType kCopyTypes[8] = {
    {0, 0, 0},  {0, 0, 0},  {2, 4, 10}, {2, 4, 13},
    {2, 4, 16}, {3, 8, 10}, {3, 8, 16}, {6, 4, 16},
};

class LZ77 {
 public:
  // Room for a block of n bytes; the hash table is zeroed.
  explicit LZ77(size_t n);
  ~LZ77();

  static size_t MaxCompressedCommandsSize(size_t n) { return 2 * n / 5 + 2; }
  static size_t MaxCompressedContentSize(size_t n) { return n; }

  // Sizes the hash table for blocks of n bytes (2^8 to 2^15 entries) and
  // zeroes it. n must not exceed the size the object was built for.
  void ResetHashTable(size_t n);

  // Compresses one block of input_size <= kBlockSize bytes. prev_block is
  // the previous kBlockSize-byte block of the same input, or null for the
  // first block; when given, the 8 bytes after its end must be readable and
  // equal the first bytes of input (the blocks are adjacent in memory, or
  // the caller copied them there). The results point into this object and
  // stay valid until the next call.
  void CompressFragment(const char* input, size_t input_size,
                        const char* prev_block, char** content,
                        unsigned* content_size, unsigned** commands,
                        unsigned* command_count);

 private:
  const size_t capacity_;
  std::unique_ptr<unsigned[]> commands_;
  std::unique_ptr<char[]> content_;
  std::unique_ptr<uint16_t[]> table_;  // block offsets of earlier positions
  int hash_bits_;

  DISALLOW_COPY_AND_ASSIGN(LZ77);
};

// Appends the literal command for length bytes (1..65536) at *command and
// copies the bytes to content; returns the position after them. With
// allow_fast_path and length <= 16, 16 bytes are moved (both sides must
// have room for them).
char* EmitLiteral(const char* literal, int length, bool allow_fast_path,
                  char* content, unsigned* command);

// Appends the copy commands for a match (offset <= 65536, length >= 4) at
// *commands and advances it: copies of 64 while more than 67 remain, then
// the rest.
void EmitCopy(unsigned offset, unsigned length, unsigned** commands);

// The number of equal leading bytes of s1 and s2, reading s2 no further
// than s2_limit (s1 is read as far as s2 is).
size_t FindMatchLength(const char* s1, const char* s2, const char* s2_limit);

// The same where s1 runs up to s1_limit and continues at s1_continue (two
// blocks that form one sequence without being adjacent in memory).
size_t MultiBlockFindMatchLength(const char* s1, const char* s1_limit,
                                 const char* s1_continue, const char* s2,
                                 const char* s2_limit);

// Appends the copy commands of a match at commands + *count and adds their
// number to *count.
void EmitCopyForTesting(unsigned offset, unsigned length, unsigned* commands,
                        unsigned* count);

}  // namespace krelmo
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_KRELMO_INTERNAL_LZ77_H_
