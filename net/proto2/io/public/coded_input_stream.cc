// CodedInputStream: buffer handling, limits and the out-of-line parts of
// the reads of net/proto2/io/public/coded_stream.h.
#include "net/proto2/io/public/coded_stream.h"

#include <assert.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/dynamic_annotations.h"
#include "base/logging.h"
#include "base/rate_limited_logging.h"
#include "base/stack_dump.h"
#include "net/proto2/io/public/zero_copy_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/arena.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "util/coding/endian.h"
#include "util/vorl/stl_util.h"

namespace proto2 {
namespace io {

namespace {

// The warning threshold of a new stream: 32 MiB.
constexpr int kDefaultTotalBytesWarningThreshold = 32 << 20;

// From this many bytes on, Cord and sink reads over an input let the input
// copy (so that it can share its memory instead).
constexpr int kMinBytesForInputCopy = 512;

// The header a caller looks up to change the limits.
constexpr char kCodedStreamHeader[] = "net/proto2/io/public/coded_stream.h";

// Takes the next non-empty block of input; false when there is none.
inline bool NextNonEmpty(ZeroCopyInputStream* input, const void** data, int* size) {
  bool success;
  do {
    success = input->Next(data, size);
  } while (success && *size == 0);
  return success;
}

// The always-on misuse checks of the in-place decoders: the caller hands in
// the first byte it already looked at, which starts a multi-byte varint.
inline void CheckFirstByte(const uint8* buffer, uint32 first_byte) {
  CHECK_EQ(*buffer, first_byte);
  if (PREDICT_FALSE((first_byte & 0x80) != 0x80)) {
    LOG(FATAL) << "Check failed: first_byte & 0x80 == 0x80 ";
  }
}

// Decodes, at ptr, a varint known to end before end, keeping bits 0-63 of
// varints of up to 10 bytes; null (nothing decoded) for a longer one.
inline const uint8* DecodeVarint64InPlace(const uint8* ptr, const uint8* end, uint64* value) {
  if (end - ptr >= 8) {
    // A word at a time, without a branch per byte: the first byte with its
    // high bit clear ends the varint; its 7-bit groups are then packed
    // pairwise into 14, 28 and 56 bits.
    const uint64 word = LittleEndian::Load64(ptr);
    const uint64 stops = ~word & 0x8080808080808080ull;
    const int bits = stops != 0 ? __builtin_ctzll(stops) + 1 : 64;
    uint64 x = word & (~0ull >> (64 - bits)) & 0x7F7F7F7F7F7F7F7Full;
    x = ((x & 0x7F007F007F007F00ull) >> 1) | (x & 0x007F007F007F007Full);
    x = ((x & 0x3FFF00003FFF0000ull) >> 2) | (x & 0x00003FFF00003FFFull);
    x = ((x & 0x0FFFFFFF00000000ull) >> 4) | (x & 0x000000000FFFFFFFull);
    if (stops != 0) {
      *value = x;
      return ptr + bits / 8;
    }
    // Eight bytes with the high bit set: the varint ends in its 9th or
    // 10th byte (both present: the caller knows it ends before end), or it
    // is too long. Bits beyond 64 are dropped.
    uint32 b = ptr[8];
    x |= static_cast<uint64>(b & 0x7F) << 56;
    if (!(b & 0x80)) {
      *value = x;
      return ptr + 9;
    }
    b = ptr[9];
    x |= static_cast<uint64>(b) << 63;
    if (!(b & 0x80)) {
      *value = x;
      return ptr + 10;
    }
    return nullptr;
  }
  // Fewer than 8 bytes, the last one ending the varint: byte by byte, in
  // 32-bit accumulators.
  uint32 b;
  uint32 part0 = 0, part1 = 0;
  b = *(ptr++); part0  = b      ; if (!(b & 0x80)) goto done; part0 -= 0x80;
  b = *(ptr++); part0 += b <<  7; if (!(b & 0x80)) goto done; part0 -= 0x80 << 7;
  b = *(ptr++); part0 += b << 14; if (!(b & 0x80)) goto done; part0 -= 0x80 << 14;
  b = *(ptr++); part0 += b << 21; if (!(b & 0x80)) goto done; part0 -= 0x80 << 21;
  b = *(ptr++); part1  = b      ; if (!(b & 0x80)) goto done; part1 -= 0x80;
  b = *(ptr++); part1 += b <<  7; if (!(b & 0x80)) goto done; part1 -= 0x80 << 7;
  b = *(ptr++); part1 += b << 14;  // the 7th byte: the last one there is
done:
  *value = static_cast<uint64>(part0) | (static_cast<uint64>(part1) << 28);
  return ptr;
}

// The same for a varint whose first byte, first_byte (high bit set), the
// caller has already looked at; keeps the low 32 bits.
inline const uint8* ReadVarint32FromArray(uint32 first_byte, const uint8* buffer,
                                          const uint8* end, uint32* value) {
  CheckFirstByte(buffer, first_byte);
  uint64 result;
  const uint8* next = DecodeVarint64InPlace(buffer, end, &result);
  if (next != nullptr) *value = static_cast<uint32>(result);
  return next;
}

}  // namespace

int CodedInputStream::default_recursion_limit_ = 100;

CodedInputStream::CodedInputStream(ZeroCopyInputStream* input)
    : CodedInputStream(input, nullptr, 0) {
  Refresh();
}

CodedInputStream::CodedInputStream(const uint8* buffer, int size)
    : CodedInputStream(nullptr, buffer, size) {}

CodedInputStream::CodedInputStream(ZeroCopyInputStream* input, const uint8* buffer, int size)
    : buffer_(buffer),
      buffer_end_(buffer + size),
      input_(input),
      total_bytes_read_(size),
      overflow_bytes_(0),
      last_tag_(0),
      legitimate_message_end_(false),
      aliasing_enabled_(false),
      // A flat array ends at its size; an input has no limit until one is
      // pushed.
      current_limit_(input == nullptr ? size : kint32max),
      buffer_size_after_limit_(0),
      total_bytes_limit_(kint32max),
      total_bytes_warning_threshold_(kDefaultTotalBytesWarningThreshold),
      recursion_budget_(default_recursion_limit_),
      recursion_limit_(default_recursion_limit_),
      extension_pool_(nullptr),
      extension_factory_(nullptr) {}

CodedInputStream::~CodedInputStream() {
  if (input_ != nullptr) BackUpInputToCurrentPosition();
  if (total_bytes_warning_threshold_ == -2) {
    LOG(WARNING) << "The total number of bytes read was " << total_bytes_read_;
  }
}

void CodedInputStream::SetDefaultRecursionLimit(int limit) {
  AnnotateBenignRaceSized(__FILE__, __LINE__, &default_recursion_limit_,
                          sizeof(default_recursion_limit_),
                          "The value should only be set as part of global initialization.");
  default_recursion_limit_ = limit;
}

void CodedInputStream::EnableAliasing(bool enabled) {
  aliasing_enabled_ = enabled && (input_ == nullptr || input_->AllowsAliasing());
}

// ---- Buffer and limits

void CodedInputStream::BackUpInputToCurrentPosition() {
  const int backup_bytes = BufferSize() + buffer_size_after_limit_ + overflow_bytes_;
  if (backup_bytes <= 0) return;
  input_->BackUp(backup_bytes);
  // The overflow bytes were never counted as read.
  total_bytes_read_ -= BufferSize() + buffer_size_after_limit_;
  buffer_end_ = buffer_;
  buffer_size_after_limit_ = 0;
  overflow_bytes_ = 0;
}

void CodedInputStream::RecomputeBufferLimits() {
  buffer_end_ += buffer_size_after_limit_;
  const int closest_limit = std::min(current_limit_, total_bytes_limit_);
  if (closest_limit < total_bytes_read_) {
    buffer_size_after_limit_ = total_bytes_read_ - closest_limit;
    buffer_end_ -= buffer_size_after_limit_;
  } else {
    buffer_size_after_limit_ = 0;
  }
}

CodedInputStream::Limit CodedInputStream::PushLimit(int byte_limit) {
  const int current_position = CurrentPosition();
  const Limit old_limit = current_limit_;
  if (byte_limit >= 0 && byte_limit <= kint32max - current_position) {
    current_limit_ = current_position + byte_limit;
  } else {
    current_limit_ = kint32max;
  }
  // A region never reaches beyond the one around it.
  current_limit_ = std::min(current_limit_, old_limit);
  RecomputeBufferLimits();
  return old_limit;
}

void CodedInputStream::PopLimit(Limit limit) {
  current_limit_ = limit;
  RecomputeBufferLimits();
  // The clean end was the popped region's; its reader has seen it.
  legitimate_message_end_ = false;
}

int CodedInputStream::BytesUntilLimit() const {
  if (current_limit_ == kint32max) return -1;
  return current_limit_ - CurrentPosition();
}

CodedInputStream::Limit CodedInputStream::ReadLengthAndPushLimit() {
  uint32 length;
  return PushLimit(ReadVarint32(&length) ? static_cast<int>(length) : 0);
}

std::pair<CodedInputStream::Limit, int> CodedInputStream::IncrementRecursionDepthAndPushLimit(
    int length) {
  const Limit old_limit = PushLimit(length);
  return std::make_pair(old_limit, --recursion_budget_);
}

bool CodedInputStream::DecrementRecursionDepthAndPopLimit(Limit limit) {
  const bool clean_end = legitimate_message_end_;
  PopLimit(limit);
  CHECK_LT(recursion_budget_, recursion_limit_);
  ++recursion_budget_;
  return clean_end;
}

bool CodedInputStream::CheckEntireMessageConsumedAndPopLimit(Limit limit) {
  const bool clean_end = legitimate_message_end_;
  PopLimit(limit);
  return clean_end;
}

void CodedInputStream::SetTotalBytesLimit(int total_bytes_limit, int warning_threshold) {
  // Never below what was already read.
  total_bytes_limit_ = std::max(CurrentPosition(), total_bytes_limit);
  total_bytes_warning_threshold_ = warning_threshold >= 0 ? warning_threshold : -1;
  RecomputeBufferLimits();
}

int CodedInputStream::BytesUntilTotalBytesLimit() const {
  if (total_bytes_limit_ == kint32max) return -1;
  return total_bytes_limit_ - CurrentPosition();
}

void CodedInputStream::PrintTotalBytesLimitError() {
  LOG(ERROR) << "A protocol message was rejected because it was too big (more than "
             << total_bytes_limit_
             << " bytes).  To increase the limit (or to disable these warnings), see "
                "CodedInputStream::SetTotalBytesLimit() in "
             << kCodedStreamHeader << ".";
}

void CodedInputStream::UnsafeDecrementRecursionDepth() {
  assert(recursion_budget_ < recursion_limit_);
  ++recursion_budget_;
}

void CodedInputStream::SetRecursionLimit(int limit) {
  recursion_budget_ += limit - recursion_limit_;
  recursion_limit_ = limit;
}

bool CodedInputStream::Refresh() {
  CHECK_EQ(0, BufferSize());

  if (buffer_size_after_limit_ > 0 || overflow_bytes_ > 0 ||
      total_bytes_read_ == current_limit_) {
    // At a limit: a pushed one, the end of a flat array, or the total.
    if (total_bytes_read_ - buffer_size_after_limit_ >= total_bytes_limit_ &&
        total_bytes_limit_ != current_limit_) {
      PrintTotalBytesLimitError();
    }
    return false;
  }

  if (total_bytes_warning_threshold_ >= 0 &&
      total_bytes_read_ >= total_bytes_warning_threshold_) {
    if (total_bytes_limit_ == kint32max) {
      LOG(WARNING) << "Reading dangerously large protocol message (at least "
                   << total_bytes_warning_threshold_
                   << " bytes).  For security and performance reasons, you should break this "
                      "message up into multiple messages.  If you wish to disable this "
                      "warning, see proto2::io::CodedInputStream::SetTotalBytesLimit().\n";
      LOG_FIRST_N(WARNING, 20) << CurrentStackTrace();
    } else {
      LOG(WARNING) << "Reading dangerously large protocol message.  If the message turns out "
                      "to be larger than "
                   << total_bytes_limit_
                   << " bytes, parsing will be halted for security reasons.  To increase the "
                      "limit (or to disable these warnings), see "
                      "CodedInputStream::SetTotalBytesLimit() in "
                   << kCodedStreamHeader << ".";
    }
    total_bytes_warning_threshold_ = -2;
  }

  const void* void_buffer;
  int buffer_size;
  if (!NextNonEmpty(input_, &void_buffer, &buffer_size)) {
    buffer_ = nullptr;
    buffer_end_ = nullptr;
    return false;
  }
  buffer_ = static_cast<const uint8*>(void_buffer);
  buffer_end_ = buffer_ + buffer_size;
  CHECK_GE(buffer_size, 0);

  if (total_bytes_read_ <= kint32max - buffer_size) {
    total_bytes_read_ += buffer_size;
  } else {
    // Nothing reads past the 2,147,483,647th byte: the rest of this block
    // is cut off and given back at the end.
    overflow_bytes_ = buffer_size - (kint32max - total_bytes_read_);
    buffer_end_ -= overflow_bytes_;
    total_bytes_read_ = kint32max;
  }
  RecomputeBufferLimits();
  return true;
}

bool CodedInputStream::GetDirectBufferPointer(const void** data, int* size) {
  if (BufferSize() == 0 && !Refresh()) return false;
  *data = buffer_;
  *size = BufferSize();
  return true;
}

bool CodedInputStream::Skip(int count) {
  if (count < 0) return false;
  const int original_buffer_size = BufferSize();
  if (count <= original_buffer_size) {
    Advance(count);
    return true;
  }
  if (buffer_size_after_limit_ > 0) {
    // A limit lies inside this block.
    Advance(original_buffer_size);
    return false;
  }
  count -= original_buffer_size;
  buffer_ = nullptr;
  buffer_end_ = buffer_;

  const int closest_limit = std::min(current_limit_, total_bytes_limit_);
  const int bytes_until_limit = closest_limit - total_bytes_read_;
  if (bytes_until_limit < count) {
    if (bytes_until_limit > 0) InputSkip(bytes_until_limit);
    return false;
  }
  return InputSkip(count);
}

bool CodedInputStream::InputSkip(int count) {
  const int64 start = input_->ByteCount();
  if (input_->Skip(count)) {
    total_bytes_read_ += count;
    return true;
  }
  // An input that ended first counts only the bytes it skipped.
  total_bytes_read_ += static_cast<int>(std::min<int64>(input_->ByteCount() - start, count));
  return false;
}

bool CodedInputStream::ReadRaw(void* buffer, int size) {
  if (size < 0) return false;
  char* out = static_cast<char*>(buffer);
  int current_buffer_size;
  while ((current_buffer_size = BufferSize()) < size) {
    if (current_buffer_size > 0) memcpy(out, buffer_, current_buffer_size);
    out += current_buffer_size;
    size -= current_buffer_size;
    Advance(current_buffer_size);
    if (!Refresh()) return false;
  }
  if (size > 0) memcpy(out, buffer_, size);
  Advance(size);
  return true;
}

// ---- Varints and fixed-width values

int64 CodedInputStream::ReadVarint32Fallback(uint32 first_byte_or_zero) {
  if (CanDecodeInPlace()) {
    CHECK_NE(first_byte_or_zero, 0)
        << "Caller should provide us with *buffer_ when buffer is non-empty";
    uint32 value;
    const uint8* end = ReadVarint32FromArray(first_byte_or_zero, buffer_, buffer_end_, &value);
    if (end == nullptr) return -1;
    buffer_ = end;
    return value;
  }
  uint32 value;
  return ReadVarint32Slow(&value) ? static_cast<int64>(value) : -1;
}

bool CodedInputStream::ReadVarint32Slow(uint32* value) {
  uint64 result;
  if (!ReadVarint64Slow(&result)) return false;
  *value = static_cast<uint32>(result);
  return true;
}

std::pair<uint64, bool> CodedInputStream::ReadVarint64Fallback() {
  if (!CanDecodeInPlace()) {
    uint64 value;
    if (!ReadVarint64Slow(&value)) return std::make_pair(uint64{0}, false);
    return std::make_pair(value, true);
  }
  uint64 value;
  const uint8* end = DecodeVarint64InPlace(buffer_, buffer_end_, &value);
  // More than 10 bytes: not a varint. Nothing is consumed.
  if (end == nullptr) return std::make_pair(uint64{0}, false);
  buffer_ = end;
  return std::make_pair(value, true);
}

bool CodedInputStream::ReadVarint64Slow(uint64* value) {
  uint64 result = 0;
  int count = 0;
  uint32 b;
  do {
    if (count == kMaxVarintBytes) return false;
    while (buffer_ == buffer_end_) {
      if (!Refresh()) return false;
    }
    b = *buffer_;
    result |= static_cast<uint64>(b & 0x7F) << (7 * count);
    Advance(1);
    ++count;
  } while (b & 0x80);
  *value = result;
  return true;
}

bool CodedInputStream::ReadLittleEndian32Fallback(uint32* value) {
  uint8 bytes[sizeof(*value)];
  if (!ReadRaw(bytes, sizeof(bytes))) return false;
  ReadLittleEndian32FromArray(bytes, value);
  return true;
}

bool CodedInputStream::ReadLittleEndian64Fallback(uint64* value) {
  uint8 bytes[sizeof(*value)];
  if (!ReadRaw(bytes, sizeof(bytes))) return false;
  ReadLittleEndian64FromArray(bytes, value);
  return true;
}

// ---- Tags

uint32 CodedInputStream::ReadTagFallback(uint32 first_byte_or_zero) {
  const int buffer_size = BufferSize();
  if (CanDecodeInPlace()) {
    CHECK_EQ(first_byte_or_zero, buffer_[0]);
    if (first_byte_or_zero == 0) {
      // 0 is never a tag; it ends the read like a malformed one.
      ++buffer_;
      return 0;
    }
    uint32 tag;
    const uint8* end = ReadVarint32FromArray(first_byte_or_zero, buffer_, buffer_end_, &tag);
    if (end == nullptr) return 0;
    buffer_ = end;
    return tag;
  }
  // At a pushed limit (not the total-bytes limit) the region simply ends;
  // there is no need to fetch a block to know it.
  if (buffer_size == 0 &&
      (buffer_size_after_limit_ > 0 || total_bytes_read_ == current_limit_) &&
      total_bytes_read_ - buffer_size_after_limit_ < total_bytes_limit_) {
    legitimate_message_end_ = true;
    return 0;
  }
  return ReadTagSlow();
}

uint32 CodedInputStream::ReadTagSlow() {
  if (buffer_ == buffer_end_) {
    if (!Refresh()) {
      // Stopping at the total-bytes limit is not a clean end, unless a
      // pushed limit ends there too.
      legitimate_message_end_ =
          CurrentPosition() < total_bytes_limit_ || current_limit_ == total_bytes_limit_;
      return 0;
    }
  }
  uint64 result = 0;
  if (!ReadVarint64(&result)) return 0;
  return static_cast<uint32>(result);
}

bool CodedInputStream::ExpectAtEnd() {
  if (buffer_ == buffer_end_ &&
      (buffer_size_after_limit_ != 0 || total_bytes_read_ == current_limit_)) {
    last_tag_ = 0;
    legitimate_message_end_ = true;
    return true;
  }
  return false;
}

// ---- Strings, Cords, byte sinks and aliased arrays

bool CodedInputStream::ReadString(std::string* buffer, int size) {
  if (size < 0) return false;
  if (BufferSize() >= size) {
    STLStringResizeUninitialized(buffer, size);
    const std::pair<char*, bool> z = as_string_data(buffer);
    if (z.second) {
      CHECK(z.first != __null);
      // At the end of the input the buffer is null: nothing to copy.
      if (size > 0) memcpy(z.first, buffer_, size);
      Advance(size);
    }
    return true;
  }
  return ReadStringFallback(buffer, size);
}

bool CodedInputStream::ReadStringFallback(std::string* buffer, int size) {
  if (!buffer->empty()) buffer->clear();

  // Reserve the final size only when a limit proves the length plausible:
  // a length read from bad input must not cause a large allocation.
  const int closest_limit = std::min(current_limit_, total_bytes_limit_);
  if (closest_limit != kint32max) {
    const int bytes_to_limit = closest_limit - CurrentPosition();
    if (bytes_to_limit > 0 && size > 0 && size <= bytes_to_limit) buffer->reserve(size);
  }

  int current_buffer_size;
  while ((current_buffer_size = BufferSize()) < size) {
    if (current_buffer_size != 0) {
      buffer->append(reinterpret_cast<const char*>(buffer_), current_buffer_size);
    }
    size -= current_buffer_size;
    Advance(current_buffer_size);
    if (!Refresh()) return false;
  }
  buffer->append(reinterpret_cast<const char*>(buffer_), size);
  Advance(size);
  return true;
}

bool CodedInputStream::ReadCord(Cord* output, int size) {
  if (output->empty()) return ReadCordAndAppend(output, size);
  if (size < 0) {
    output->Clear();
    return false;
  }
  const int n = std::min(size, BufferSize());
  if (input_ != nullptr && n >= kMinBytesForInputCopy) {
    output->Clear();
    return ReadCordAndAppend(output, size);
  }
  output->InitFrom(StringPiece(reinterpret_cast<const char*>(buffer_), n));
  Advance(n);
  if (n == size) return true;
  return ReadCordAndAppend(output, size - n);
}

bool CodedInputStream::ReadCordAndAppend(Cord* output, int size) {
  CordByteSink sink(output);
  return CopyToByteSink(&sink, size);
}

bool CodedInputStream::CopyToByteSink(strings::ByteSink* sink, int size) {
  if (size < 0) return false;
  const int n = std::min(size, BufferSize());
  if (input_ != nullptr && n >= kMinBytesForInputCopy) {
    // The input copies all of it, from the stream's position.
    BackUpInputToCurrentPosition();
  } else {
    if (n > 0) sink->Append(reinterpret_cast<const char*>(buffer_), n);
    Advance(n);
    size -= n;
    if (size == 0) return true;
    // The current block ends at a limit or at the byte cap.
    if (input_ == nullptr || buffer_size_after_limit_ + overflow_bytes_ > 0) return false;
  }

  // The buffer is empty and the input stands at the stream's position.
  const int closest_limit = std::min(current_limit_, total_bytes_limit_);
  if (total_bytes_read_ > closest_limit - size) {
    const int bytes_to_limit = closest_limit - total_bytes_read_;
    if (bytes_to_limit > 0) InputCopyToByteSink(sink, bytes_to_limit);
    return false;
  }
  return InputCopyToByteSink(sink, size);
}

bool CodedInputStream::InputCopyToByteSink(strings::ByteSink* sink, int size) {
  const int64 start = input_->ByteCount();
  if (input_->CopyToByteSink(sink, size)) {
    total_bytes_read_ += size;
    return true;
  }
  // An input that ran out counts only what it copied, so that the position
  // stays that of the bytes consumed.
  total_bytes_read_ += static_cast<int>(std::min<int64>(input_->ByteCount() - start, size));
  return false;
}

bool CodedInputStream::ReadStringPiece(StringPiece* output, int size, std::string* scratch) {
  if (size < 0) return false;
  if (aliasing_enabled_ && BufferSize() >= size) {
    *output = StringPiece(reinterpret_cast<const char*>(buffer_), size);
    Advance(size);
    return true;
  }
  if (!ReadString(scratch, size)) return false;
  *output = StringPiece(*scratch);
  return true;
}

StringPiece CodedInputStream::ReadStringPiece(int size, std::string* scratch) {
  StringPiece result;
  if (!ReadStringPiece(&result, size, scratch)) return StringPiece();
  return result;
}

std::pair<const char*, bool> CodedInputStream::ReadAliasedArray(int size, char** buffer,
                                                                int* buffer_size,
                                                                Arena* arena) {
  // Stands for the zero bytes of an empty read; never dereferenced.
  static const char kEmptyArray[1] = {0};
  if (size < 0) return std::make_pair(nullptr, false);
  if (size == 0) return std::make_pair(kEmptyArray, true);
  if (aliasing_enabled_ && BufferSize() >= size) {
    const char* data = reinterpret_cast<const char*>(buffer_);
    Advance(size);
    return std::make_pair(data, true);
  }
  return ReadIntoCallerArray(size, buffer, buffer_size, arena);
}

bool CodedInputStream::ReadAliasedArray(const char** output, int size, char** buffer,
                                        int* buffer_size, Arena* arena) {
  if (size < 0) return false;
  if (aliasing_enabled_ && BufferSize() >= size) {
    *output = reinterpret_cast<const char*>(buffer_);
    Advance(size);
    return true;
  }
  const std::pair<const char*, bool> result =
      ReadIntoCallerArray(size, buffer, buffer_size, arena);
  if (result.first == nullptr && !result.second) return false;
  *output = result.first;
  return true;
}

std::pair<const char*, bool> CodedInputStream::ReadIntoCallerArray(int size, char** buffer,
                                                                   int* buffer_size,
                                                                   Arena* arena) {
  if (*buffer_size >= size) {
    if (!ReadRaw(*buffer, size)) return std::make_pair(nullptr, false);
    return std::make_pair(*buffer, true);
  }
  // A new array is needed. Bytes spread over several blocks are read first,
  // so that a failed read leaves the caller's array as it was.
  std::string spread;
  const bool buffered = BufferSize() >= size;
  if (!buffered && !ReadString(&spread, size)) return std::make_pair(nullptr, false);
  if (arena == nullptr) delete[] *buffer;
  char* array = Arena::CreateArenaArray<char>(arena, size);
  *buffer = array;
  *buffer_size = size;
  if (buffered) {
    memcpy(array, buffer_, size);
    Advance(size);
  } else {
    memcpy(array, spread.data(), size);
  }
  return std::make_pair(array, false);
}

}  // namespace io
}  // namespace proto2
