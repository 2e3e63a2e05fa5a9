// The decoder and encoder of the wire format's primitive items: varints,
// tags, little-endian fixed-width values, raw bytes, strings and Cords.
//
// CodedInputStream reads from a flat array or a ZeroCopyInputStream, under
// a stack of nested byte limits (one per length-delimited region), a
// total-bytes limit with a warning threshold, and a nesting budget:
//
//   CodedInputStream input(&zero_copy_input);
//   uint32 length;
//   if (!input.ReadVarint32(&length)) return false;
//   CodedInputStream::Limit outer = input.PushLimit(length);
//   while (uint32 tag = input.ReadTag()) { ... }
//   if (!input.ConsumedEntireMessage()) return false;
//   input.PopLimit(outer);
//
// CodedOutputStream writes into the blocks of a ZeroCopyOutputStream; its
// static ...ToArray functions write the same encodings into memory the
// caller has sized with the ...Size functions:
//
//   CodedOutputStream output(&zero_copy_output);
//   output.WriteTag(8);
//   output.WriteVarint64(value);
//   if (output.HadError()) ...
//
// Varints are groups of 7 bits, least significant first, with the high
// bit set on every byte but the last: 300 is AC 02. Fixed-width values are
// little-endian.
//
// Reads return false (a tag read returns 0) at the end of the input, at a
// limit and on malformed data; writes report failures through HadError().
// Both streams borrow the zero-copy stream and, when destroyed, hand unread
// or unused bytes back to it. A stream belongs to one thread.
#ifndef NET_PROTO2_IO_PUBLIC_CODED_STREAM_H_
#define NET_PROTO2_IO_PUBLIC_CODED_STREAM_H_

#include <string.h>

#include <string>
#include <utility>

#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/stringpiece.h"
#include "util/coding/endian.h"

class Cord;
class DataBuffer;

namespace strings {
class ByteSink;
}  // namespace strings

namespace proto2 {

class Arena;
class DescriptorPool;
class MessageFactory;

namespace io {

class ZeroCopyInputStream;
class ZeroCopyOutputStream;

class CodedInputStream {
 public:
  // Reads input (borrowed), fetching its first block at once.
  explicit CodedInputStream(ZeroCopyInputStream* input);
  // Reads the size bytes at buffer; nothing beyond them.
  CodedInputStream(const uint8* buffer, int size);
  // Hands unread bytes back to the input, so that a later reader of it
  // continues where this stream stopped.
  ~CodedInputStream();
  CodedInputStream(const CodedInputStream&) = delete;
  CodedInputStream& operator=(const CodedInputStream&) = delete;

  // Whether the stream reads a flat array (no input stream).
  bool IsFlat() const { return input_ == nullptr; }

  // ---- Position and buffer

  // Bytes consumed since the stream was made.
  int CurrentPosition() const {
    return total_bytes_read_ - (BufferSize() + buffer_size_after_limit_);
  }
  // The unread bytes of the current block, up to the closest limit.
  int BufferSize() const { return static_cast<int>(buffer_end_ - buffer_); }
  // Consumes count bytes the caller knows to be in the buffer.
  void Advance(int count) { buffer_ += count; }
  // The current buffer without consuming it, fetching a block when it is
  // empty; false when none can be had.
  bool GetDirectBufferPointer(const void** data, int* size);
  // The current buffer, possibly empty, without fetching a block.
  void GetDirectBufferPointerInline(const void** data, int* size) {
    *data = buffer_;
    *size = BufferSize();
  }
  // False for a negative count and when the data or a limit ends first
  // (everything up to there is consumed).
  bool Skip(int count);
  // Hands the unread bytes of the current block back to the input.
  void BackUpInputToCurrentPosition();

  // ---- Limits

  // An opaque previous limit, handed back to PopLimit.
  typedef int Limit;

  // Reading stops byte_limit bytes from here; a limit never extends the
  // enclosing one, and a negative or out-of-range byte_limit keeps it.
  Limit PushLimit(int byte_limit);
  // Restores the limit PushLimit returned; pop in reverse order of
  // pushing. Clears the clean-end flag.
  void PopLimit(Limit limit);
  // Bytes left before the current limit; -1 when there is none.
  int BytesUntilLimit() const;
  // Reads a varint length (0 when that fails) and pushes it as a limit.
  Limit ReadLengthAndPushLimit();
  // Pushes length as a limit and takes one nesting level; returns the
  // previous limit and the budget left, negative when exhausted.
  std::pair<Limit, int> IncrementRecursionDepthAndPushLimit(int length);
  // Pops the limit, gives the level back and returns whether the region
  // ended cleanly.
  bool DecrementRecursionDepthAndPopLimit(Limit limit);
  // Pops the limit and returns whether the region ended cleanly.
  bool CheckEntireMessageConsumedAndPopLimit(Limit limit);

  // Reads stop at total_bytes_limit bytes (never below what was already
  // read), with an error log. A warning is logged once when a new block is
  // needed after warning_threshold bytes (never when it is negative).
  void SetTotalBytesLimit(int total_bytes_limit, int warning_threshold);
  // -1 when there is no total-bytes limit.
  int BytesUntilTotalBytesLimit() const;
  void PrintTotalBytesLimitError();

  // ---- Nesting budget

  // Takes one level; false when the budget is exhausted (the level is
  // taken even then).
  bool IncrementRecursionDepth() {
    --recursion_budget_;
    return recursion_budget_ >= 0;
  }
  // Gives one level back, if one was taken.
  void DecrementRecursionDepth() {
    if (recursion_budget_ < recursion_limit_) ++recursion_budget_;
  }
  // Gives one level back; one must have been taken.
  void UnsafeDecrementRecursionDepth();
  // Levels in use stay in use.
  void SetRecursionLimit(int limit);
  // The limit of streams made afterwards. Only during start-up: the value
  // is read without a lock by every constructor.
  static void SetDefaultRecursionLimit(int limit);

  // ---- Primitive reads

  bool ReadVarint32(uint32* value);
  bool ReadVarint64(uint64* value);
  bool ReadLittleEndian32(uint32* value);
  bool ReadLittleEndian64(uint64* value);
  // Decode from memory that holds the bytes; return the end of the value.
  static const uint8* ReadLittleEndian32FromArray(const uint8* buffer, uint32* value);
  static const uint8* ReadLittleEndian64FromArray(const uint8* buffer, uint64* value);
  // Copies size bytes; bytes copied before a failure stay in buffer.
  bool ReadRaw(void* buffer, int size);

  // ---- Tags

  // The next tag, remembered as the last tag; 0 at the end of the input,
  // at a limit, or on a malformed or zero tag.
  uint32 ReadTag() {
    if (PREDICT_TRUE(buffer_ < buffer_end_) && buffer_[0] - 1u < 0x7F) {  // 1..127
      last_tag_ = buffer_[0];
      Advance(1);
      return last_tag_;
    }
    last_tag_ = ReadTagFallback(buffer_ < buffer_end_ ? buffer_[0] : 0);
    return last_tag_;
  }
  // The next tag and whether it lies in 1..cutoff, for parsers that
  // dispatch on the tag with one comparison.
  std::pair<uint32, bool> ReadTagBelowCutoff(uint32 cutoff);
  // Consumes the tag when the next bytes are exactly its one- or two-byte
  // encoding. The last tag is not changed.
  bool TryConsumeTag(uint32 expected);
  bool LastTagWas(uint32 expected) const { return last_tag_ == expected; }
  // Whether reading stopped where a message may end (at a limit or the end
  // of the input), rather than at an end-group tag or an error.
  bool ConsumedEntireMessage() const { return legitimate_message_end_; }
  // True when the stream stands exactly at a limit; then the last tag
  // becomes 0 and the end is clean. Never fetches a block.
  bool ExpectAtEnd();

  // ---- Strings, Cords and byte sinks (negative sizes fail)

  // Replaces *buffer's contents with the next size bytes.
  bool ReadString(std::string* buffer, int size);
  // Makes *output hold exactly the next size bytes.
  bool ReadCord(Cord* output, int size);
  // Appends the next size bytes to *output.
  bool ReadCordAndAppend(Cord* output, int size);
  // Appends the next size bytes to sink. From 512 bytes on, the input
  // itself copies them, so that it can share rather than copy.
  bool CopyToByteSink(strings::ByteSink* sink, int size);
  // A view of the next size bytes: in the input's own memory when aliasing
  // is enabled and they are buffered, else of *scratch holding a copy.
  bool ReadStringPiece(StringPiece* output, int size, std::string* scratch);
  // The same; an empty view with a null data pointer on failure.
  StringPiece ReadStringPiece(int size, std::string* scratch);
  // The next size bytes in the input (aliasing enabled) or in the caller's
  // array *buffer of capacity *buffer_size, which is replaced by a new one
  // of size bytes when too small: from arena when given (the old one is
  // left alone), else from the heap (the old one is freed with delete[]).
  // The flag is true when the bytes need no further copying (aliased, in
  // the caller's own array, or none), false when they went into a new
  // array and on failure; a non-null pointer always means success.
  std::pair<const char*, bool> ReadAliasedArray(int size, char** buffer, int* buffer_size,
                                                Arena* arena);
  // The same with the pointer stored in *output; true on success.
  bool ReadAliasedArray(const char** output, int size, char** buffer, int* buffer_size,
                        Arena* arena);

  // ---- Other

  // Reads may return pointers into the input's own memory, when the input
  // allows it (a flat array always does).
  void EnableAliasing(bool enabled);
  // Optional helpers for resolving extensions; never set in this system.
  const DescriptorPool* GetExtensionPool() const { return extension_pool_; }
  MessageFactory* GetExtensionFactory() const { return extension_factory_; }

  // Out-of-line parts of the reads above.
  int64 ReadVarint32Fallback(uint32 first_byte_or_zero);
  std::pair<uint64, bool> ReadVarint64Fallback();
  bool ReadVarint32Slow(uint32* value);
  bool ReadVarint64Slow(uint64* value);
  bool ReadLittleEndian32Fallback(uint32* value);
  bool ReadLittleEndian64Fallback(uint64* value);
  uint32 ReadTagFallback(uint32 first_byte_or_zero);
  uint32 ReadTagSlow();
  bool ReadStringFallback(std::string* buffer, int size);

 private:
  CodedInputStream(ZeroCopyInputStream* input, const uint8* buffer, int size);

  // Fetches the next non-empty block; the buffer must be empty.
  bool Refresh();
  // Cuts the buffer at the closest limit after a change of a limit or of
  // the bytes read.
  void RecomputeBufferLimits();
  // Whether every varint that starts in the buffer also ends in it.
  bool CanDecodeInPlace() const {
    return buffer_end_ - buffer_ >= kMaxVarintBytes ||
           (buffer_end_ > buffer_ && !(buffer_end_[-1] & 0x80));
  }
  // Skips count bytes in the input (the buffer being empty and the input
  // at the stream's position), counting what it skipped as read.
  bool InputSkip(int count);
  // Lets the input copy size bytes (the buffer being empty and the input
  // at the stream's position), counting what it copied as read.
  bool InputCopyToByteSink(strings::ByteSink* sink, int size);
  // The pair form of ReadAliasedArray after its aliasing case.
  std::pair<const char*, bool> ReadIntoCallerArray(int size, char** buffer, int* buffer_size,
                                                   Arena* arena);

  static constexpr int kMaxVarintBytes = 10;

  const uint8* buffer_;      // next unread byte of the current block
  const uint8* buffer_end_;  // end of its readable part, cut at the closest limit
  ZeroCopyInputStream* input_;  // borrowed; null for a flat array
  int total_bytes_read_;     // obtained from the input (capped at kint32max)
  int overflow_bytes_;       // of the last block beyond the cap; never read
  uint32 last_tag_;
  bool legitimate_message_end_;  // reading stopped where a message may end
  bool aliasing_enabled_;
  Limit current_limit_;           // position to stop at; kint32max: none
  int buffer_size_after_limit_;   // bytes of the block beyond the closest limit
  int total_bytes_limit_;
  // Position to warn at; -1 never, -2 the warning was given.
  int total_bytes_warning_threshold_;
  int recursion_budget_;  // levels still allowed
  int recursion_limit_;   // levels allowed in all
  const DescriptorPool* extension_pool_;
  MessageFactory* extension_factory_;

  static int default_recursion_limit_;
};

class CodedOutputStream {
 public:
  // Writes into output (borrowed), obtaining its first block at once; a
  // failure of that first Next counts only if something is written.
  explicit CodedOutputStream(ZeroCopyOutputStream* output);
  // The same, obtaining the first block only when do_eager_refresh.
  CodedOutputStream(ZeroCopyOutputStream* output, bool do_eager_refresh);
  // Hands the unused rest of the current block back (Trim).
  ~CodedOutputStream();
  CodedOutputStream(const CodedOutputStream&) = delete;
  CodedOutputStream& operator=(const CodedOutputStream&) = delete;

  // ---- Buffer handling

  // Hands the unused rest of the current block back to the output.
  void Trim();
  // Leaves count bytes unwritten (they keep what the block held).
  bool Skip(int count);
  // The current block without consuming it, obtaining one when it is used
  // up; false when none can be had.
  bool GetDirectBufferPointer(void** data, int* size);
  // size contiguous free bytes for the caller to fill, consumed at once; null
  // (nothing changes) when the current block has fewer.
  uint8* GetDirectBufferForNBytesAndAdvance(int size) {
    if (buffer_size_ < size) return nullptr;
    uint8* result = buffer_;
    Advance(size);
    return result;
  }
  // Bytes written so far.
  int ByteCount() const { return total_bytes_ - buffer_size_; }
  // Whether a write failed; stays set.
  bool HadError() const { return had_error_; }

  // ---- Writes

  void WriteRaw(const void* data, int size);
  void WriteString(const std::string& str) { WriteRaw(str.data(), static_cast<int>(str.size())); }
  // WriteAliasedRaw when aliasing is enabled, else WriteRaw.
  void WriteRawMaybeAliased(const void* data, int size);
  // Writes bytes the caller keeps alive until the output is done with them:
  // below 512 bytes and below the free room they are copied, otherwise
  // passed to the output by reference.
  void WriteAliasedRaw(const void* data, int size);
  // Copied below 512 bytes and below the free room, otherwise passed to the
  // output's WriteCord.
  void WriteCord(const Cord& cord);
  void WriteLittleEndian32(uint32 value);
  void WriteLittleEndian64(uint64 value);
  void WriteVarint32(uint32 value) {
    if (buffer_size_ >= kMaxVarint32Bytes) {
      uint8* end = WriteVarint32ToArray(value, buffer_);
      Advance(static_cast<int>(end - buffer_));
    } else {
      WriteVarint32SlowPath(value);
    }
  }
  void WriteVarint64(uint64 value);
  // A negative value is written as a 10-byte varint of its sign extension.
  void WriteVarint32SignExtended(int32 value) {
    if (value < 0) {
      WriteVarint64(static_cast<uint64>(static_cast<int64>(value)));
    } else {
      WriteVarint32(static_cast<uint32>(value));
    }
  }
  void WriteTag(uint32 value) { WriteVarint32(value); }

  // Aliased writes may be passed to the output, when it allows them.
  void EnableAliasing(bool enabled);

  // Lets the caller append size bytes straight to the output's DataBuffer:
  // the unused rest of the current block is dropped, and the caller must
  // append exactly size bytes. Null (nothing changes) when the output has
  // no such buffer.
  DataBuffer* InternalGetDestinationDataBuffer(int size);

  // ---- Writers into arrays the caller sized; each returns the end

  static uint8* WriteVarint32ToArray(uint32 value, uint8* target) {
    while (value >= 0x80) {
      *target++ = static_cast<uint8>(value | 0x80);
      value >>= 7;
    }
    *target++ = static_cast<uint8>(value);
    return target;
  }
  static uint8* WriteVarint64ToArray(uint64 value, uint8* target) {
    while (value >= 0x80) {
      *target++ = static_cast<uint8>(value | 0x80);
      value >>= 7;
    }
    *target++ = static_cast<uint8>(value);
    return target;
  }
  static uint8* WriteVarint32SignExtendedToArray(int32 value, uint8* target) {
    if (value < 0) return WriteVarint64ToArray(static_cast<uint64>(static_cast<int64>(value)), target);
    return WriteVarint32ToArray(static_cast<uint32>(value), target);
  }
  static uint8* WriteLittleEndian32ToArray(uint32 value, uint8* target);
  static uint8* WriteLittleEndian64ToArray(uint64 value, uint8* target);
  static uint8* WriteRawToArray(const void* data, int size, uint8* target) {
    memcpy(target, data, size);
    return target + size;
  }
  static uint8* WriteStringToArray(const std::string& str, uint8* target) {
    return WriteRawToArray(str.data(), static_cast<int>(str.size()), target);
  }
  // A varint length, then the bytes.
  static uint8* WriteStringWithSizeToArray(const std::string& str, uint8* target);
  static uint8* WriteCordToArray(const Cord& cord, uint8* target);

  // ---- Encoded sizes

  static int VarintSize32(uint32 value) {
    // Inline for size passes over many fields: no call for multi-byte values.
    return value < (1u << 7) ? 1 : VarintSize64(value);
  }
  static int VarintSize32Fallback(uint32 value);
  static int VarintSize64(uint64 value) {
    // 7 bits a byte: the value's significant bits, rounded up to bytes.
    const int bits = 64 - __builtin_clzll(value | 1);
    return (bits + 6) / 7;
  }
  static int VarintSize32SignExtended(int32 value) {
    return value < 0 ? kMaxVarintBytes : VarintSize32(static_cast<uint32>(value));
  }

 private:
  // Obtains the next block; on failure sets the error.
  bool Refresh();
  void Advance(int count) {
    buffer_ += count;
    buffer_size_ -= count;
  }
  void WriteVarint32SlowPath(uint32 value);

  static constexpr int kMaxVarint32Bytes = 5;
  static constexpr int kMaxVarintBytes = 10;

  ZeroCopyOutputStream* output_;  // borrowed
  uint8* buffer_;                 // next free byte of the current block
  int buffer_size_;               // free bytes left in it
  // All blocks obtained and bytes passed on outside blocks, less what was
  // handed back.
  int total_bytes_;
  bool had_error_;
  bool aliasing_enabled_;
};

// ---- Inline fast paths of CodedInputStream

inline bool CodedInputStream::ReadVarint32(uint32* value) {
  uint32 first_byte_or_zero = 0;
  if (PREDICT_TRUE(buffer_ < buffer_end_)) {
    first_byte_or_zero = buffer_[0];
    if (first_byte_or_zero < 0x80) {
      *value = first_byte_or_zero;
      Advance(1);
      return true;
    }
  }
  const int64 result = ReadVarint32Fallback(first_byte_or_zero);
  *value = static_cast<uint32>(result);
  return result >= 0;
}

inline bool CodedInputStream::ReadVarint64(uint64* value) {
  if (PREDICT_TRUE(buffer_ < buffer_end_) && buffer_[0] < 0x80) {
    *value = buffer_[0];
    Advance(1);
    return true;
  }
  const std::pair<uint64, bool> p = ReadVarint64Fallback();
  *value = p.first;
  return p.second;
}

inline const uint8* CodedInputStream::ReadLittleEndian32FromArray(const uint8* buffer,
                                                                  uint32* value) {
  *value = LittleEndian::Load32(buffer);
  return buffer + sizeof(*value);
}

inline const uint8* CodedInputStream::ReadLittleEndian64FromArray(const uint8* buffer,
                                                                  uint64* value) {
  *value = LittleEndian::Load64(buffer);
  return buffer + sizeof(*value);
}

inline bool CodedInputStream::ReadLittleEndian32(uint32* value) {
  if (PREDICT_TRUE(BufferSize() >= static_cast<int>(sizeof(*value)))) {
    buffer_ = ReadLittleEndian32FromArray(buffer_, value);
    return true;
  }
  return ReadLittleEndian32Fallback(value);
}

inline bool CodedInputStream::ReadLittleEndian64(uint64* value) {
  if (PREDICT_TRUE(BufferSize() >= static_cast<int>(sizeof(*value)))) {
    buffer_ = ReadLittleEndian64FromArray(buffer_, value);
    return true;
  }
  return ReadLittleEndian64Fallback(value);
}

inline std::pair<uint32, bool> CodedInputStream::ReadTagBelowCutoff(uint32 cutoff) {
  uint32 first_byte_or_zero = 0;
  if (PREDICT_TRUE(buffer_ < buffer_end_)) {
    first_byte_or_zero = buffer_[0];
    if (first_byte_or_zero - 1 < 0x7F) {  // 1..127
      last_tag_ = first_byte_or_zero;
      Advance(1);
      return std::make_pair(last_tag_, cutoff >= 0x7F || last_tag_ <= cutoff);
    }
    if (cutoff >= 0x80 && buffer_end_ - buffer_ >= 2 && (first_byte_or_zero & 0x80) != 0 &&
        (buffer_[1] & 0x80) == 0) {
      last_tag_ = (static_cast<uint32>(buffer_[1]) << 7) + first_byte_or_zero - 0x80;
      Advance(2);
      return std::make_pair(last_tag_, cutoff >= 0x3FFF || last_tag_ <= cutoff);
    }
  }
  last_tag_ = ReadTagFallback(first_byte_or_zero);
  return std::make_pair(last_tag_, last_tag_ - 1 < cutoff);
}

inline bool CodedInputStream::TryConsumeTag(uint32 expected) {
  if (expected < (1u << 7)) {
    if (PREDICT_TRUE(buffer_ < buffer_end_) && buffer_[0] == expected) {
      Advance(1);
      return true;
    }
    return false;
  }
  if (expected < (1u << 14)) {
    if (buffer_end_ - buffer_ >= 2 && buffer_[0] == static_cast<uint8>(expected | 0x80) &&
        buffer_[1] == static_cast<uint8>(expected >> 7)) {
      Advance(2);
      return true;
    }
  }
  return false;
}

}  // namespace io
}  // namespace proto2

#endif  // NET_PROTO2_IO_PUBLIC_CODED_STREAM_H_
