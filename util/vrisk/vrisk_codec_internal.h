// The parts of the Vrisk codec behind vrisk_codec.h: the compressor's hash
// tables and block pass, the element emitters, and the decompressor with
// its flat-array writer.
#ifndef UTIL_VRISK_VRISK_CODEC_INTERNAL_H_
#define UTIL_VRISK_VRISK_CODEC_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <array>
#include <memory>

#include "base/macros.h"
#include "util/vrisk/vrisk_sinksource.h"

namespace vrisk {

// Input bytes per block; no copy reaches across a block.
constexpr size_t kBlockSize = 1 << 16;
// The hash table has 2^8 to 2^14 entries.
constexpr int kMinHashTableSize = 1 << 8;
constexpr int kMaxHashTableSize = 1 << 14;
// A tag byte and at most four bytes after it.
constexpr int kMaximumTagLength = 5;

namespace internal {

inline void Copy64(char* dst, const char* src) {
  uint64_t v;
  memcpy(&v, src, 8);
  memcpy(dst, &v, 8);
}

inline void Copy128(char* dst, const char* src) {
  char v[16];
  memcpy(v, src, 16);
  memcpy(dst, v, 16);
}

// Copies len (> 0) bytes forward one at a time, so that an overlapping
// copy repeats its pattern.
inline void IncrementalCopy(const char* src, char* op, ptrdiff_t len) {
  do {
    *op++ = *src++;
  } while (--len > 0);
}

// The same with 8-byte moves; writes up to 10 bytes past op + len.
inline void IncrementalCopyFastPath(const char* src, char* op, ptrdiff_t len) {
  while (op - src < 8) {
    Copy64(op, src);
    len -= op - src;
    op += op - src;
  }
  while (len > 0) {
    Copy64(op, src);
    src += 8;
    op += 8;
    len -= 8;
  }
}

// The compressor's hash tables: a small one inside the object, and a large
// one made on first need.
class WorkingMemory {
 public:
  WorkingMemory() {}

  // A zeroed table for a block of input_size bytes: 256 entries, doubled
  // while below 16384 and below input_size; its size in *table_size.
  uint16_t* GetHashTable(size_t input_size, int* table_size);

 private:
  uint16_t small_table_[1 << 10];
  std::unique_ptr<uint16_t[]> large_table_;

  DISALLOW_COPY_AND_ASSIGN(WorkingMemory);
};

// Compresses one block (at most kBlockSize bytes) to op, using table
// (table_size entries, a power of two) for the match search; returns the
// position after the output.
char* CompressFragment(const char* input, size_t input_size, char* op,
                       uint16_t* table, int table_size);

// Writes a literal element of len bytes. With allow_fast_path and len <= 16
// the caller guarantees 16 readable input bytes and room for them.
char* EmitLiteral(char* op, const char* literal, int len, bool allow_fast_path);

// Writes the copy elements of a match (offset < 65536, len >= 4).
char* EmitCopy(char* op, size_t offset, int len);

// The number of equal leading bytes at s1 and s2, s2 read no further than
// s2_limit.
size_t FindMatchLength(const char* s1, const char* s2, const char* s2_limit);

// Per tag byte: (extra bytes after the tag) << 11 | (offset bits 8-10 of
// a one-byte-offset copy) << 8 | length.
struct CharTable {
  uint16_t entry[256];
};
constexpr CharTable MakeCharTable() {
  CharTable t{};
  for (int tag = 0; tag < 256; ++tag) {
    int extra = 0, offset_high = 0, length = 0;
    switch (tag & 3) {
      case 0:
        if ((tag >> 2) < 60) {
          length = (tag >> 2) + 1;
        } else {
          extra = (tag >> 2) - 59;
          length = 1;
        }
        break;
      case 1:
        extra = 1;
        offset_high = tag >> 5;
        length = 4 + ((tag >> 2) & 7);
        break;
      case 2:
        extra = 2;
        length = (tag >> 2) + 1;
        break;
      default:
        extra = 4;
        length = (tag >> 2) + 1;
    }
    t.entry[tag] = static_cast<uint16_t>(extra << 11 | offset_high << 8 | length);
  }
  return t;
}
inline constexpr CharTable char_table = MakeCharTable();

// Masks of 0 to 4 low bytes.
inline constexpr uint32_t wordmask[] = {0u, 0xffu, 0xffffu, 0xffffffu,
                                        0xffffffffu};

}  // namespace internal

// Writes the decoded output into one flat array of the promised length.
class VriskArrayWriter {
 public:
  explicit VriskArrayWriter(char* dst) : base_(dst), op_(dst), op_limit_(dst) {}

  void SetExpectedLength(size_t len) { op_limit_ = op_ + len; }
  bool CheckLength() const { return op_ == op_limit_; }
  size_t Produced() const { return static_cast<size_t>(op_ - base_); }
  void Flush() {}

  bool Append(const char* ip, size_t len) {
    if (static_cast<size_t>(op_limit_ - op_) < len) return false;
    // A literal cut at its start appends nothing, possibly to an empty
    // output that has no array.
    if (len == 0) return true;
    memcpy(op_, ip, len);
    op_ += len;
    return true;
  }

  // Takes a short literal with two 8-byte moves when there is slack on
  // both sides; false otherwise (the caller then uses Append).
  bool TryFastAppend(const char* ip, size_t available, size_t len) {
    if (len <= 16 && available >= 16 + kMaximumTagLength && op_limit_ - op_ >= 16) {
      internal::Copy64(op_, ip);
      internal::Copy64(op_ + 8, ip + 8);
      op_ += len;
      return true;
    }
    return false;
  }

  bool AppendFromSelf(size_t offset, size_t len) {
    const size_t space = static_cast<size_t>(op_limit_ - op_);
    // Unsigned: offset 0 fails as well.
    if (static_cast<size_t>(op_ - base_) <= offset - 1u) return false;
    if (len <= 16 && offset >= 8 && space >= 16) {
      internal::Copy64(op_, op_ - offset);
      internal::Copy64(op_ + 8, op_ - offset + 8);
    } else if (offset >= 16 && len <= 64 && space >= 64) {
      // Four 16-byte moves whatever the length, so that no branch depends
      // on it; each reads only bytes before its own target.
      internal::Copy128(op_, op_ - offset);
      internal::Copy128(op_ + 16, op_ - offset + 16);
      internal::Copy128(op_ + 32, op_ - offset + 32);
      internal::Copy128(op_ + 48, op_ - offset + 48);
    } else if (offset >= 16 && space >= len + 16) {
      // Each 16-byte move reads only bytes before its own target.
      for (size_t i = 0; i < len; i += 16) internal::Copy128(op_ + i, op_ - offset + i);
    } else if (space >= len + 10) {
      internal::IncrementalCopyFastPath(op_ - offset, op_, static_cast<ptrdiff_t>(len));
    } else {
      if (space < len) return false;
      internal::IncrementalCopy(op_ - offset, op_, static_cast<ptrdiff_t>(len));
    }
    op_ += len;
    return true;
  }

 private:
  char* base_;
  char* op_;        // next byte to write
  char* op_limit_;  // end of the promised output
};

// Writes nothing: counts what the data would produce, to validate it.
class VriskDecompressionValidator {
 public:
  VriskDecompressionValidator() = default;

  void SetExpectedLength(size_t len) { expected_ = len; }
  bool CheckLength() const { return expected_ == produced_; }
  size_t Produced() const { return produced_; }
  void Flush() {}

  bool Append(const char*, size_t len) {
    produced_ += len;
    return produced_ <= expected_;
  }
  bool TryFastAppend(const char*, size_t, size_t) { return false; }
  bool AppendFromSelf(size_t offset, size_t len) {
    // Unsigned: offset 0 fails as well.
    if (produced_ <= offset - 1u) return false;
    produced_ += len;
    return produced_ <= expected_;
  }

 private:
  size_t expected_ = 0;
  size_t produced_ = 0;
};

// Decodes the elements read from a Source. Destroying it consumes from the
// source exactly what was read.
class VriskDecompressor {
 public:
  explicit VriskDecompressor(Source* reader)
      : reader_(reader), ip_(nullptr), ip_limit_(nullptr), peeked_(0),
        eof_(false) {}
  ~VriskDecompressor() { reader_->Skip(peeked_); }

  // Whether the source ended exactly at an element boundary.
  bool eof() const { return eof_; }

  // Reads the length prefix; only before anything else is read.
  bool ReadUncompressedLength(uint32_t* result);

  // Decodes elements into writer until the input ends or an element fails.
  template <typename Writer>
  void DecompressAllTags(Writer* writer);

 private:
  // The decoding loop of DecompressAllTags.
  template <typename Writer>
  void DecompressTags(Writer* writer);

  // Makes the window hold at least one whole tag, or five bytes when there
  // are; false at the end of the input (eof() when at an element boundary).
  bool RefillTag();

  Source* const reader_;
  const char* ip_;        // window of input being decoded
  const char* ip_limit_;
  uint32_t peeked_;       // bytes of the current fragment peeked, not skipped
  bool eof_;
  char scratch_[kMaximumTagLength];  // a tag gathered across fragments

  DISALLOW_COPY_AND_ASSIGN(VriskDecompressor);
};

}  // namespace vrisk

#endif  // UTIL_VRISK_VRISK_CODEC_INTERNAL_H_
