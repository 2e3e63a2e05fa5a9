// The pieces of the Krelmo decoders: the bit readers of the command and
// literal sections, the literal table parser, and the stream decoder's
// reader over a byte source and writer into a byte sink. The decoders
// themselves are members of Krelmo (krelmo.h).
//
// Bit sections are sequences of 64-bit little-endian words read from their
// most significant bit; a decoder always loads a section's first word and
// later words only when a field needs bits from them.
//
// All of it is used by one thread at a time, for one call.
#ifndef UTIL_COMPRESSION_KRELMO_INTERNAL_DECOMPRESS_H_
#define UTIL_COMPRESSION_KRELMO_INTERNAL_DECOMPRESS_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "base/macros.h"
#include "util/compression/krelmo/internal/krelmo.h"

class NewedMemBlock;

namespace strings {
class ByteSink;
class ByteSource;
}  // namespace strings

namespace util {
namespace compression {
namespace krelmo {

inline uint64_t LoadLittleEndian64(const char* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// The bit reader over a section in memory that ends no later than limit.
// Bits past the last whole word before limit read as zeros, and the
// section then counts as running past the input (Stop). The current and
// the next word are kept in registers.
class ReadBits {
 public:
  ReadBits()
      : start_(nullptr), limit_(nullptr), words_(0), word_(0), cur_(0),
        next_(0), bit_(0) {}

  // Begins a section at bits.
  void Start(const char* bits, const char* limit) {
    start_ = bits;
    limit_ = limit;
    words_ = limit > bits ? static_cast<uint64_t>(limit - bits) / 8 : 0;
    word_ = 0;
    bit_ = 0;
    cur_ = Load(0);
    next_ = Load(1);
  }

  // The next 64 bits, without consuming them.
  uint64_t Peek64() const {
    return (cur_ << bit_) | ((next_ >> 1) >> (63 - bit_));
  }

  // Consumes n (at most 64) bits.
  void Skip(int n) {
    bit_ += n;
    if (bit_ >= 64) {
      bit_ -= 64;
      cur_ = next_;
      ++word_;
      next_ = Load(word_ + 1);
    }
  }

  // The next n bits (1..57) as a number.
  uint32_t Read(int n) {
    uint32_t v = static_cast<uint32_t>(Peek64() >> (64 - n));
    Skip(n);
    return v;
  }

  // The position after the last word the section used (at least its first
  // one), or limit + 1 when it needed a word beyond limit.
  const char* Stop() const {
    uint64_t used = word_ + (bit_ > 0 ? 1 : 0);
    if (used == 0) used = 1;
    if (used > words_) return limit_ + 1;
    return start_ + 8 * used;
  }

 private:
  uint64_t Load(uint64_t word) const {
    return PREDICT_TRUE(word < words_) ? LoadLittleEndian64(start_ + 8 * word) : 0;
  }

  const char* start_;
  const char* limit_;
  uint64_t words_;  // whole words between start_ and limit_
  uint64_t word_;   // index of cur_
  uint64_t cur_;
  uint64_t next_;
  int bit_;         // bits of cur_ consumed
};

// Decodes count commands from the section at bits into command words.
// Returns the position after the section, or limit + 1 when a word beyond
// limit was needed.
const char* DecompressCommands(const char* bits, const char* limit,
                               unsigned count, unsigned* commands);

// Reads the group bytes and width flags that follow a nonzero table mask
// and fills the 32 six-bit and 64 eight-bit symbols in ascending order.
// Returns the position after the width flags, or null when the tables do
// not hold exactly 96 symbols split 32 + 64.
const char* DecompressMask(unsigned mask, const char* bytes,
                           unsigned char* six_bit_symbols,
                           unsigned char* eight_bit_symbols);

// The decoders' state kept by a Krelmo object between calls.
class Krelmo::DecompressorState {
 public:
  // An array of at least n command words; its contents are not kept.
  unsigned* ReallocateCommands(size_t n) {
    if (n > capacity_) {
      commands_.reset(new unsigned[n]);
      capacity_ = n;
    }
    return commands_.get();
  }

 private:
  std::unique_ptr<unsigned[]> commands_;
  size_t capacity_ = 0;
};

class Writer;

// Reads a byte source chunk by chunk. Everything read is consumed from the
// source by the time the reader is destroyed.
class Reader {
 public:
  explicit Reader(strings::ByteSource* source);
  ~Reader();

  // Consumes the current chunk and peeks the next; returns its size (0 at
  // the end).
  size_t Reload();

  // n contiguous bytes, inside the current chunk or gathered into scratch
  // (n bytes) across chunks; null when the source ends first.
  const char* Read(char* scratch, size_t n) {
    if (static_cast<size_t>(limit_ - ip_) >= n) {
      const char* p = ip_;
      ip_ += n;
      return p;
    }
    return ReadSlow(scratch, n);
  }
  bool Read16(uint16_t* value);
  bool Read64(uint64_t* value);

  // True when no byte is left.
  bool Eof() const;

  // Moves n bytes to writer, which has room for them; false when the source
  // ends first.
  bool AppendTo(Writer* writer, size_t n);

 private:
  const char* ReadSlow(char* scratch, size_t n);

  strings::ByteSource* const source_;
  const char* chunk_;  // the current chunk, as peeked
  const char* ip_;     // read cursor in it
  const char* limit_;  // its end
  size_t chunk_size_;

  DISALLOW_COPY_AND_ASSIGN(Reader);
};

// The bit reader of a section read from a Reader, one word at a time.
// Once a word cannot be read, error() is set and every read gives 0.
class BitStreamReader {
 public:
  explicit BitStreamReader(Reader* reader);

  // The next n bits (1..32).
  uint32_t Read(int n);
  bool error() const { return error_; }

 private:
  bool Load(uint64_t* word);

  Reader* const reader_;
  uint64_t bits_;  // unread bits of the current word, at the top
  int count_;      // how many
  bool error_;
};

// Decodes count commands from a section read through reader; false when
// the source ends first.
bool DecompressCommandsStream(Reader* reader, unsigned count,
                              unsigned* commands);

// The output of the stream decoder: either one flat buffer the sink lent
// for the whole output, or output chunks of 64 KiB (the last one shorter)
// handed to the sink as memory blocks. At most two chunks are held: the
// current one and the previous, full one, which copies may still reach.
class Writer {
 public:
  Writer();
  ~Writer();

  // Expects n bytes, written into buffer when given (which holds n bytes),
  // else into chunks.
  void Initialize(strings::ByteSink* sink, char* buffer, size_t n);

  // Whether the current chunk has room for n more bytes.
  bool CheckAvailable(size_t n) const {
    return static_cast<size_t>(end_ - op_) >= n;
  }
  // These two need the room checked first.
  void AppendByte(char c) { *op_++ = c; }
  void Append(const char* bytes, size_t n) {
    memcpy(op_, bytes, n);
    op_ += n;
  }

  // Repeats length bytes from offset bytes back, in the current chunk or
  // reaching into the previous one; false when the offset is 0 or reaches
  // further back than the held output, or the chunk has no room.
  bool AppendFromSelf(unsigned offset, unsigned length);

  // At the start of a block: begins a new chunk when the current one is
  // full (never in flat mode).
  void MaybeFinishBlock();

  // Hands everything written to the sink.
  void Flush();

  // Hands what was written so far to the sink; returns false.
  bool OnError();

  // Whether exactly the expected number of bytes was written.
  bool CheckLength() const;

 private:
  void AllocateBlock();
  bool AppendFromSameBlock(unsigned offset, unsigned length);

  strings::ByteSink* sink_;
  size_t expected_;
  size_t unallocated_;   // expected bytes not in any chunk yet
  size_t flushed_;       // bytes in chunks before the current one
  NewedMemBlock* current_;
  NewedMemBlock* previous_;
  char* start_;  // of the current chunk (or the flat buffer)
  char* op_;     // write position
  char* end_;
  bool flat_;

  DISALLOW_COPY_AND_ASSIGN(Writer);
};

}  // namespace krelmo
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_KRELMO_INTERNAL_DECOMPRESS_H_
