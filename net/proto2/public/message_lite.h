// proto2::MessageLite: the interface every message class implements, and
// the entry points that parse and serialise a whole message on top of it.
//
//   MyMessage m;
//   if (!m.ParseFromString(bytes)) return error;   // clears, checks required
//   std::string out = m.SerializeAsString();
//
// A concrete class implements the pure virtual operations: clear, merge
// from a coded stream, compute and cache its size, write with the cached
// sizes, check its required fields, name its type and make new instances.
// Parsing never rolls back: a failed parse leaves what was merged so far.
// Serialising sizes first and writes from the cached sizes; a difference
// between the two stops the process. Parse entry points that are not
// partial log an ERROR line when the bytes parsed but required fields are
// missing; serialise entry points that are not partial stop the process.
//
// A message is used by one thread at a time; serialising writes the cached
// sizes and so counts as a change.
#ifndef NET_PROTO2_PUBLIC_MESSAGE_LITE_H_
#define NET_PROTO2_PUBLIC_MESSAGE_LITE_H_

#include <string>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

namespace proto2 {

class Arena;

namespace io {
class CodedInputStream;
class CodedOutputStream;
class ZeroCopyInputStream;
class ZeroCopyOutputStream;
}  // namespace io

class MessageLite {
 public:
  MessageLite() {}
  virtual ~MessageLite() {}
  MessageLite(const MessageLite&) = delete;
  MessageLite& operator=(const MessageLite&) = delete;

  // ---- The message interface (slot order is part of it)

  // The dotted schema name of the type.
  virtual std::string GetTypeName() const = 0;
  // A new empty heap instance of the same type; the caller owns it.
  virtual MessageLite* New() const = 0;
  // The same tied to arena: by default a heap instance the arena owns.
  virtual MessageLite* New(Arena* arena) const;
  // The arena the message lives on; null unless the class supports arenas.
  virtual Arena* GetArena() const { return nullptr; }
  // Null proves the message is on no arena; non-null only that it may be.
  virtual void* GetMaybeArenaPointer() const { return GetArena(); }
  virtual void Clear() = 0;
  virtual bool IsInitialized() const = 0;
  // The missing required fields, as far as the class can tell.
  virtual std::string InitializationErrorString() const;
  // Merges other, which must be of the same concrete type.
  virtual void CheckTypeAndMergeFrom(const MessageLite& other) = 0;
  // Merges fields from input without clearing or checking required fields;
  // stops at the end, at a limit or after an end-group tag.
  virtual bool MergePartialFromCodedStream(io::CodedInputStream* input) = 0;
  // Computes and caches the encoded size (of sub-messages too); negative
  // when it does not fit in an int.
  virtual int ByteSize() const = 0;
  // Writes with the sizes the last ByteSize() cached.
  virtual void SerializeWithCachedSizes(io::CodedOutputStream* output) const = 0;
  // The same into an array of GetCachedSize() bytes; returns its end.
  virtual uint8* SerializeWithCachedSizesToArray(uint8* target) const;
  virtual int GetCachedSize() const = 0;

  // ---- Parsing

  bool MergeFromCodedStream(io::CodedInputStream* input);
  bool ParseFromCodedStream(io::CodedInputStream* input);
  bool ParsePartialFromCodedStream(io::CodedInputStream* input);
  bool ParseFromZeroCopyStream(io::ZeroCopyInputStream* input);
  bool ParsePartialFromZeroCopyStream(io::ZeroCopyInputStream* input);
  // Exactly size bytes of input make the message.
  bool ParseFromBoundedZeroCopyStream(io::ZeroCopyInputStream* input, int size);
  bool ParsePartialFromBoundedZeroCopyStream(io::ZeroCopyInputStream* input, int size);
  bool ParseFromString(const std::string& data);
  bool ParsePartialFromString(const std::string& data);
  bool ParseFromArray(const void* data, int size);
  bool ParsePartialFromArray(const void* data, int size);
  bool ParseFromStringPiece(const StringPiece& data);
  bool ParsePartialFromStringPiece(const StringPiece& data);
  bool MergeFromStringPiece(const StringPiece& data);
  bool MergePartialFromStringPiece(const StringPiece& data);
  // Fields that can may keep pointers into the input, which the caller
  // keeps alive and unchanged while the message refers to it.
  bool ParseFromZeroCopyStreamWithAliasing(io::ZeroCopyInputStream* input);
  bool ParseFromBoundedZeroCopyStreamWithAliasing(io::ZeroCopyInputStream* input, int size);
  bool ParseFromStringWithAliasing(const std::string& data);
  bool ParseFromArrayWithAliasing(const void* data, int size);
  bool ParseFromStringPieceWithAliasing(const StringPiece& data);

  // ---- Serialising

  bool SerializeToCodedStream(io::CodedOutputStream* output) const;
  bool SerializePartialToCodedStream(io::CodedOutputStream* output) const;
  bool SerializeToZeroCopyStream(io::ZeroCopyOutputStream* output) const;
  bool SerializePartialToZeroCopyStream(io::ZeroCopyOutputStream* output) const;
  // Appends; false (the string unchanged) when the size overflows or the
  // result would reach 2^31 bytes.
  bool AppendToString(std::string* output) const;
  bool AppendPartialToString(std::string* output) const;
  bool SerializeToString(std::string* output) const;
  bool SerializePartialToString(std::string* output) const;
  // False, writing nothing, when size is below ByteSize().
  bool SerializeToArray(void* data, int size) const;
  bool SerializePartialToArray(void* data, int size) const;
  // Empty on failure.
  std::string SerializeAsString() const;
  std::string SerializePartialAsString() const;
};

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_MESSAGE_LITE_H_
