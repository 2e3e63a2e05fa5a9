#include "net/proto2/public/message_lite.h"

#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/logging.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/arena.h"
#include "util/vorl/stl_util.h"

namespace proto2 {
namespace {

// The missing-required-fields text for action "parse" or "serialize".
std::string InitializationErrorMessage(const char* action, const MessageLite& message) {
  std::string result = "Can't ";
  result += action;
  result += " message of type \"";
  result += message.GetTypeName();
  result += "\" because it is missing required fields: ";
  result += message.InitializationErrorString();
  return result;
}

[[noreturn]] void ByteSizeConsistencyError(int byte_size_before_serialization,
                                           int byte_size_after_serialization,
                                           int bytes_produced_by_serialization,
                                           const MessageLite& message) {
  CHECK_EQ(byte_size_before_serialization, byte_size_after_serialization)
      << message.GetTypeName() << " was modified concurrently during serialization.";
  CHECK_EQ(bytes_produced_by_serialization, byte_size_before_serialization)
      << "Byte size calculation and serialization were inconsistent.  This "
         "may indicate a bug in protocol messages or it may be caused by "
         "concurrent modification of "
      << message.GetTypeName() << ".";
  LOG(FATAL) << "This shouldn't be called if all the sizes are equal.";
  __builtin_unreachable();
}

// The required-field check after a successful merge.
bool CheckInitializedAfterParse(const MessageLite& message) {
  if (PREDICT_FALSE(!message.IsInitialized())) {
    LOG(ERROR) << InitializationErrorMessage("parse", message);
    return false;
  }
  return true;
}

// The flat-input entry points, spelled out once here and inlined into
// each, so that parsing costs only the message's own virtual calls.
template <bool kClear, bool kRequired, bool kAliasing>
ATTRIBUTE_ALWAYS_INLINE inline bool ParseFlat(MessageLite* message, const void* data, int size) {
  io::CodedInputStream input(static_cast<const uint8*>(data), size);
  if (kAliasing) input.EnableAliasing(true);
  if (kClear) message->Clear();
  if (!message->MergePartialFromCodedStream(&input)) return false;
  if (kRequired && !CheckInitializedAfterParse(*message)) return false;
  return input.ConsumedEntireMessage();
}

// The zero-copy-stream entry points; size < 0 means unbounded.
template <bool kRequired, bool kAliasing>
bool ParseStream(MessageLite* message, io::ZeroCopyInputStream* stream, bool bounded, int size) {
  io::CodedInputStream input(stream);
  if (kAliasing) input.EnableAliasing(true);
  if (bounded) input.PushLimit(size);
  message->Clear();
  if (!message->MergePartialFromCodedStream(&input)) return false;
  if (kRequired && !CheckInitializedAfterParse(*message)) return false;
  if (!input.ConsumedEntireMessage()) return false;
  return !bounded || input.BytesUntilLimit() == 0;
}

}  // namespace

MessageLite* MessageLite::New(Arena* arena) const {
  MessageLite* message = New();
  if (arena != nullptr) arena->Own(message);
  return message;
}

std::string MessageLite::InitializationErrorString() const {
  return "(cannot determine missing fields for lite message)";
}

uint8* MessageLite::SerializeWithCachedSizesToArray(uint8* target) const {
  const int size = GetCachedSize();
  io::ArrayOutputStream out(target, size);
  io::CodedOutputStream coded_out(&out);
  SerializeWithCachedSizes(&coded_out);
  CHECK(!coded_out.HadError());
  return target + size;
}

// ---- Parsing

bool MessageLite::MergeFromCodedStream(io::CodedInputStream* input) {
  if (!MergePartialFromCodedStream(input)) return false;
  return CheckInitializedAfterParse(*this);
}

bool MessageLite::ParseFromCodedStream(io::CodedInputStream* input) {
  Clear();
  return MergeFromCodedStream(input);
}

bool MessageLite::ParsePartialFromCodedStream(io::CodedInputStream* input) {
  Clear();
  return MergePartialFromCodedStream(input);
}

bool MessageLite::ParseFromZeroCopyStream(io::ZeroCopyInputStream* input) {
  return ParseStream<true, false>(this, input, false, 0);
}

bool MessageLite::ParsePartialFromZeroCopyStream(io::ZeroCopyInputStream* input) {
  return ParseStream<false, false>(this, input, false, 0);
}

bool MessageLite::ParseFromBoundedZeroCopyStream(io::ZeroCopyInputStream* input, int size) {
  return ParseStream<true, false>(this, input, true, size);
}

bool MessageLite::ParsePartialFromBoundedZeroCopyStream(io::ZeroCopyInputStream* input,
                                                        int size) {
  return ParseStream<false, false>(this, input, true, size);
}

bool MessageLite::ParseFromString(const std::string& data) {
  return ParseFlat<true, true, false>(this, data.data(), static_cast<int>(data.size()));
}

bool MessageLite::ParsePartialFromString(const std::string& data) {
  return ParseFlat<true, false, false>(this, data.data(), static_cast<int>(data.size()));
}

bool MessageLite::ParseFromArray(const void* data, int size) {
  return ParseFlat<true, true, false>(this, data, size);
}

bool MessageLite::ParsePartialFromArray(const void* data, int size) {
  return ParseFlat<true, false, false>(this, data, size);
}

bool MessageLite::ParseFromStringPiece(const StringPiece& data) {
  return ParseFlat<true, true, false>(this, data.data(), static_cast<int>(data.size()));
}

bool MessageLite::ParsePartialFromStringPiece(const StringPiece& data) {
  return ParseFlat<true, false, false>(this, data.data(), static_cast<int>(data.size()));
}

bool MessageLite::MergeFromStringPiece(const StringPiece& data) {
  return ParseFlat<false, true, false>(this, data.data(), static_cast<int>(data.size()));
}

bool MessageLite::MergePartialFromStringPiece(const StringPiece& data) {
  return ParseFlat<false, false, false>(this, data.data(), static_cast<int>(data.size()));
}

bool MessageLite::ParseFromZeroCopyStreamWithAliasing(io::ZeroCopyInputStream* input) {
  return ParseStream<true, true>(this, input, false, 0);
}

bool MessageLite::ParseFromBoundedZeroCopyStreamWithAliasing(io::ZeroCopyInputStream* input,
                                                             int size) {
  return ParseStream<true, true>(this, input, true, size);
}

bool MessageLite::ParseFromStringWithAliasing(const std::string& data) {
  return ParseFlat<true, true, true>(this, data.data(), static_cast<int>(data.size()));
}

bool MessageLite::ParseFromArrayWithAliasing(const void* data, int size) {
  return ParseFlat<true, true, true>(this, data, size);
}

bool MessageLite::ParseFromStringPieceWithAliasing(const StringPiece& data) {
  return ParseFlat<true, true, true>(this, data.data(), static_cast<int>(data.size()));
}

// ---- Serialising

bool MessageLite::SerializeToCodedStream(io::CodedOutputStream* output) const {
  CHECK(IsInitialized()) << InitializationErrorMessage("serialize", *this);
  return SerializePartialToCodedStream(output);
}

bool MessageLite::SerializePartialToCodedStream(io::CodedOutputStream* output) const {
  const int size = ByteSize();
  if (size < 0) {
    LOG(ERROR) << "Error computing ByteSize (possible overflow?).";
    return false;
  }
  uint8* buffer = output->GetDirectBufferForNBytesAndAdvance(size);
  if (buffer != nullptr) {
    uint8* end = SerializeWithCachedSizesToArray(buffer);
    if (end - buffer != size) {
      ByteSizeConsistencyError(size, ByteSize(), static_cast<int>(end - buffer), *this);
    }
    return true;
  }
  const int original_byte_count = output->ByteCount();
  SerializeWithCachedSizes(output);
  if (output->HadError()) return false;
  const int final_byte_count = output->ByteCount();
  if (final_byte_count - original_byte_count != size) {
    ByteSizeConsistencyError(size, ByteSize(), final_byte_count - original_byte_count, *this);
  }
  return true;
}

bool MessageLite::SerializeToZeroCopyStream(io::ZeroCopyOutputStream* output) const {
  io::CodedOutputStream encoder(output);
  return SerializeToCodedStream(&encoder);
}

bool MessageLite::SerializePartialToZeroCopyStream(io::ZeroCopyOutputStream* output) const {
  io::CodedOutputStream encoder(output);
  return SerializePartialToCodedStream(&encoder);
}

bool MessageLite::AppendToString(std::string* output) const {
  CHECK(IsInitialized()) << InitializationErrorMessage("serialize", *this);
  return AppendPartialToString(output);
}

bool MessageLite::AppendPartialToString(std::string* output) const {
  const size_t old_size = output->size();
  const int byte_size = ByteSize();
  if (byte_size < 0) {
    LOG(ERROR) << "Error computing ByteSize (possible overflow?).";
    return false;
  }
  // Lengths are signed 32-bit: a string of 2^31 bytes or more could not be
  // parsed back, so such an append fails instead of wrapping.
  if (old_size + static_cast<size_t>(byte_size) > static_cast<size_t>(kint32max)) {
    LOG(ERROR) << "Error computing ByteSize (possible overflow?).";
    return false;
  }
  STLStringResizeUninitialized(output, old_size + byte_size);
  uint8* start = reinterpret_cast<uint8*>(io::mutable_string_data(output) + old_size);
  uint8* end = SerializeWithCachedSizesToArray(start);
  if (end - start != byte_size) {
    ByteSizeConsistencyError(byte_size, ByteSize(), static_cast<int>(end - start), *this);
  }
  return true;
}

bool MessageLite::SerializeToString(std::string* output) const {
  output->clear();
  return AppendToString(output);
}

bool MessageLite::SerializePartialToString(std::string* output) const {
  output->clear();
  return AppendPartialToString(output);
}

bool MessageLite::SerializeToArray(void* data, int size) const {
  CHECK(IsInitialized()) << InitializationErrorMessage("serialize", *this);
  return SerializePartialToArray(data, size);
}

bool MessageLite::SerializePartialToArray(void* data, int size) const {
  const int byte_size = ByteSize();
  if (byte_size < 0 || size < byte_size) return false;
  uint8* start = static_cast<uint8*>(data);
  uint8* end = SerializeWithCachedSizesToArray(start);
  if (end - start != byte_size) {
    ByteSizeConsistencyError(byte_size, ByteSize(), static_cast<int>(end - start), *this);
  }
  return true;
}

std::string MessageLite::SerializeAsString() const {
  std::string output;
  if (!AppendToString(&output)) output.clear();
  return output;
}

std::string MessageLite::SerializePartialAsString() const {
  std::string output;
  if (!AppendPartialToString(&output)) output.clear();
  return output;
}

}  // namespace proto2
