// The two stream interfaces every byte of the message library passes
// through. Instead of copying into a caller's buffer, a zero-copy stream
// lends the caller blocks of its own memory: an input stream hands out
// readable bytes, an output stream writable space, and the caller may hand
// back the unused tail of the last block.
//
//   const void* data;
//   int size;
//   while (input->Next(&data, &size)) {
//     int used = Consume(data, size);
//     if (used < size) { input->BackUp(size - used); break; }
//   }
//
// A block stays valid until the next call on the stream. Streams are used
// by one thread at a time.
#ifndef NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_H_
#define NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_H_

#include "base/integral_types.h"

class Cord;
class DataBuffer;

namespace strings {
class ByteSink;
}  // namespace strings

namespace proto2 {
namespace io {

class ZeroCopyInputStream {
 public:
  ZeroCopyInputStream() = default;
  virtual ~ZeroCopyInputStream();
  ZeroCopyInputStream(const ZeroCopyInputStream&) = delete;
  ZeroCopyInputStream& operator=(const ZeroCopyInputStream&) = delete;

  // The next block of readable bytes (possibly empty); false at the end of
  // the data or on an error.
  virtual bool Next(const void** data, int* size) = 0;
  // Hands back the last count bytes of the block of the latest successful
  // Next; they are returned again by the next Next. 0 <= count <= its size.
  virtual void BackUp(int count) = 0;
  // Moves forward count bytes; false when the data ended first (the stream
  // then stands at its end).
  virtual bool Skip(int count) = 0;
  // Bytes read so far, net of backed-up bytes.
  virtual int64 ByteCount() const = 0;
  // Whether the blocks handed out stay valid for the stream's whole life.
  virtual bool AllowsAliasing() const { return false; }
  // Appends the next count bytes to *cord; false when fewer were left
  // (what was there is appended).
  virtual bool ReadCord(Cord* cord, int count);
  // Appends the next count bytes to sink; false when fewer were left (what
  // was there is appended). A count of 0 or less succeeds at once.
  virtual bool CopyToByteSink(strings::ByteSink* sink, int count);
};

class ZeroCopyOutputStream {
 public:
  ZeroCopyOutputStream() = default;
  virtual ~ZeroCopyOutputStream();
  ZeroCopyOutputStream(const ZeroCopyOutputStream&) = delete;
  ZeroCopyOutputStream& operator=(const ZeroCopyOutputStream&) = delete;

  // The next block of writable space; false on an error. Everything
  // written into earlier blocks counts as written.
  virtual bool Next(void** data, int* size) = 0;
  // The last count bytes of the latest block are not written.
  virtual void BackUp(int count) = 0;
  // Bytes written so far, net of backed-up bytes.
  virtual int64 ByteCount() const = 0;
  // Writes size bytes that the caller keeps alive until the stream is done
  // with them, so that the stream may refer to them instead of copying.
  // Only streams whose AllowsAliasing is true accept it; the default stops
  // the process.
  virtual bool WriteAliasedRaw(const void* data, int size);
  virtual bool AllowsAliasing() const { return false; }
  // Writes the Cord's bytes; false when the stream failed on the way.
  virtual bool WriteCord(const Cord& cord);
  // For streams that write into a DataBuffer: drops the last unused_size
  // bytes of the latest block and returns the buffer, to which the caller
  // appends exactly size bytes. Null when the stream has no such buffer.
  virtual DataBuffer* InternalGetDestinationDataBuffer(int unused_size, int size);
};

}  // namespace io
}  // namespace proto2

#endif  // NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_H_
