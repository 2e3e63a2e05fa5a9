#include "util/compression/krelmo/internal/lz77.h"

#include <string.h>

#include "base/logging.h"
#include "util/coding/endian.h"

namespace util {
namespace compression {
namespace krelmo {
namespace {

inline void Copy64(char* dst, const char* src) { memcpy(dst, src, 8); }

inline uint32_t Hash(const char* p, int shift) {
  return (LittleEndian::Load32(p) * 0x1E35A7BDu) >> shift;
}

// floor(log2(n)) for n >= 1.
inline int Log2Floor(size_t n) { return 63 - __builtin_clzll(n); }

int HashBits(size_t n) {
  int bits = Log2Floor(n | 256);
  return bits < 15 ? bits : 15;
}

// The earlier position a table entry names: in the current block when it
// lies before ip, otherwise in the previous block (an entry at or past ip's
// own offset can only have been made there).
inline const char* Candidate(const char* base, const char* ip,
                             const char* prev_block, uint32_t v) {
  const char* in_block = base + v;
  return in_block < ip ? in_block : prev_block + v;
}

}  // namespace

LZ77::LZ77(size_t n)
    : capacity_(n),
      commands_(new unsigned[MaxCompressedCommandsSize(n)]),
      content_(new char[MaxCompressedContentSize(n)]),
      table_(new uint16_t[size_t{1} << 15]),
      hash_bits_(0) {
  ResetHashTable(n);
}

LZ77::~LZ77() {}

void LZ77::ResetHashTable(size_t n) {
  CHECK_LE(n, capacity_);
  hash_bits_ = HashBits(n);
  memset(table_.get(), 0, sizeof(uint16_t) << hash_bits_);
}

char* EmitLiteral(const char* literal, int length, bool allow_fast_path,
                  char* content, unsigned* command) {
  CHECK_GE(length, 1);
  *command = static_cast<unsigned>(length);
  if (allow_fast_path && length <= 16) {
    Copy64(content, literal);
    Copy64(content + 8, literal + 8);
    return content + length;
  }
  memcpy(content, literal, static_cast<size_t>(length));
  return content + length;
}

void EmitCopy(unsigned offset, unsigned length, unsigned** commands) {
  unsigned* out = *commands;
  while (length > 67) {
    *out++ = CommandCopy(64, offset);
    length -= 64;
  }
  *out++ = CommandCopy(length, offset);
  *commands = out;
}

void EmitCopyForTesting(unsigned offset, unsigned length, unsigned* commands,
                        unsigned* count) {
  unsigned* out = commands + *count;
  EmitCopy(offset, length, &out);
  *count = static_cast<unsigned>(out - commands);
}

size_t FindMatchLength(const char* s1, const char* s2, const char* s2_limit) {
  size_t matched = 0;
  while (s2 + 8 <= s2_limit) {
    uint64_t x = LittleEndian::Load64(s1 + matched) ^ LittleEndian::Load64(s2);
    if (x != 0) return matched + (__builtin_ctzll(x) >> 3);
    matched += 8;
    s2 += 8;
  }
  while (s2 < s2_limit && s1[matched] == *s2) {
    ++matched;
    ++s2;
  }
  return matched;
}

size_t MultiBlockFindMatchLength(const char* s1, const char* s1_limit,
                                 const char* s1_continue, const char* s2,
                                 const char* s2_limit) {
  if (s1 >= s1_limit) {
    return FindMatchLength(s1_continue + (s1 - s1_limit), s2, s2_limit);
  }
  size_t matched = 0;
  while (s1 + 8 <= s1_limit && s2 + 8 <= s2_limit) {
    uint64_t x = LittleEndian::Load64(s1) ^ LittleEndian::Load64(s2);
    if (x != 0) return matched + (__builtin_ctzll(x) >> 3);
    matched += 8;
    s1 += 8;
    s2 += 8;
  }
  while (s1 < s1_limit) {
    if (s2 >= s2_limit || *s1 != *s2) return matched;
    ++matched;
    ++s1;
    ++s2;
  }
  return matched + FindMatchLength(s1_continue, s2, s2_limit);
}

void LZ77::CompressFragment(const char* input, size_t input_size,
                            const char* prev_block, char** content,
                            unsigned* content_size, unsigned** commands,
                            unsigned* command_count) {
  CHECK_LE(input_size, kBlockSize);
  const int shift = 32 - hash_bits_;
  uint16_t* const table = table_.get();
  const char* const base = input;
  const char* const ip_end = input + input_size;
  const char* next_emit = base;
  char* content_out = content_.get();
  unsigned* command_out = commands_.get();
  const char* const prev_end =
      prev_block != nullptr ? prev_block + kBlockSize : nullptr;

  if (input_size >= 15) {
    const char* const ip_limit = ip_end - 15;
    const char* ip = base + 1;
    uint32_t next_hash = Hash(ip, shift);
    for (;;) {
      // Scan for a 4-byte match, stepping further the longer none is found.
      uint32_t skip = 32;
      const char* next_ip = ip;
      const char* candidate;
      do {
        ip = next_ip;
        uint32_t hash = next_hash;
        next_ip = ip + (skip >> 5);
        ++skip;
        if (PREDICT_FALSE(next_ip > ip_limit)) goto remainder;
        next_hash = Hash(next_ip, shift);
        candidate = Candidate(base, ip, prev_block, table[hash]);
        table[hash] = static_cast<uint16_t>(ip - base);
      } while (LittleEndian::Load32(ip) != LittleEndian::Load32(candidate));

      content_out = EmitLiteral(next_emit, static_cast<int>(ip - next_emit),
                                true, content_out, command_out++);

      // Emit copies while the next position matches as well.
      do {
        size_t matched;
        unsigned offset;
        if (candidate >= base && candidate < ip) {
          matched = 4 + FindMatchLength(candidate + 4, ip + 4, ip_end);
          offset = static_cast<unsigned>(ip - candidate);
        } else {
          matched = 4 + MultiBlockFindMatchLength(candidate + 4, prev_end, base,
                                                  ip + 4, ip_end);
          offset = static_cast<unsigned>((ip - base) + kBlockSize -
                                         (candidate - prev_block));
        }
        ip += matched;
        EmitCopy(offset, static_cast<unsigned>(matched), &command_out);
        next_emit = ip;
        if (PREDICT_FALSE(ip >= ip_limit)) goto remainder;
        for (const char* q = ip - 3; q < ip; ++q) {
          table[Hash(q, shift)] = static_cast<uint16_t>(q - base);
        }
        uint32_t hash = Hash(ip, shift);
        candidate = Candidate(base, ip, prev_block, table[hash]);
        table[hash] = static_cast<uint16_t>(ip - base);
      } while (LittleEndian::Load32(ip) == LittleEndian::Load32(candidate));

      next_hash = Hash(ip + 1, shift);
      ++ip;
    }
  }

remainder:
  if (next_emit < ip_end) {
    content_out = EmitLiteral(next_emit, static_cast<int>(ip_end - next_emit),
                              false, content_out, command_out++);
  }
  *content = content_.get();
  *content_size = static_cast<unsigned>(content_out - content_.get());
  *commands = commands_.get();
  *command_count = static_cast<unsigned>(command_out - commands_.get());
}

}  // namespace krelmo
}  // namespace compression
}  // namespace util
