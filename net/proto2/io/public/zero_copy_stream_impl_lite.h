// Zero-copy streams over memory, and adaptors for sources and sinks that
// can only copy:
//
//   ArrayInputStream / ArrayOutputStream   a caller's byte array
//   StringOutputStream                     appends to a string
//   LazyStringOutputStream                 the same, asking a callback for
//                                          the string at the first Next
//   CopyingInputStreamAdaptor              a CopyingInputStream (Read into
//                                          a buffer) as a zero-copy stream
//   CopyingOutputStreamAdaptor             a CopyingOutputStream (Write
//                                          from a buffer) as a zero-copy one
//
//   std::string out;
//   {
//     StringOutputStream stream(&out);
//     CodedOutputStream coded(&stream);
//     coded.WriteVarint32(300);
//   }  // out is now "\xAC\x02"
//
// None of them owns what it reads or writes; each is used by one thread at
// a time.
#ifndef NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_IMPL_LITE_H_
#define NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_IMPL_LITE_H_

#include <memory>
#include <string>
#include <utility>

#include "base/integral_types.h"
#include "net/proto2/io/public/zero_copy_stream.h"

template <typename R>
class ResultCallback;

namespace proto2 {
namespace io {

// The block bookkeeping both array streams share (a detail of theirs):
// blocks of at most block_size bytes (all size bytes when block_size <= 0),
// and BackUp of the latest one only.
class ArrayBlocks {
 protected:
  ArrayBlocks(int size, int block_size);

  // The offset and size of the next block; false at the end.
  bool NextBlock(int* offset, int* size);
  void BackUpBlock(int count);

  const int size_;
  const int block_size_;
  int position_;            // handed out so far, net of backed-up bytes
  int last_returned_size_;  // of the latest successful Next; 0 after
                            // BackUp, Skip or a failed Next
};

// Reads a byte array in blocks of at most block_size bytes (the whole array
// when block_size <= 0). The array must outlive the stream; its blocks stay
// valid for the stream's whole life (AllowsAliasing).
class ArrayInputStream : public ZeroCopyInputStream, private ArrayBlocks {
 public:
  ArrayInputStream(const void* data, int size, int block_size = -1);

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64 ByteCount() const override;
  bool AllowsAliasing() const override { return true; }

 private:
  const uint8* const data_;
};

// Writes into a byte array of fixed size, in blocks of at most block_size
// bytes (the whole array when block_size <= 0). Next fails once it is full.
class ArrayOutputStream : public ZeroCopyOutputStream, private ArrayBlocks {
 public:
  ArrayOutputStream(void* data, int size, int block_size = -1);

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64 ByteCount() const override;

 private:
  uint8* const data_;
};

// Appends to a string (not owned), which grows as blocks are requested: to
// its capacity first, then to at least twice its size and 16 bytes. The
// lent bytes count in the string's size until they are backed up, so the
// writer (or a CodedOutputStream over the stream, when it is destroyed)
// must back up what it did not use.
class StringOutputStream : public ZeroCopyOutputStream {
 public:
  explicit StringOutputStream(std::string* target);

  // Replaces the target; a null target must be set before the next use.
  void SetString(std::string* target) { target_ = target; }

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64 ByteCount() const override;

 private:
  std::string* target_;
};

// A StringOutputStream whose target is the result of callback, run at the
// first Next. The stream owns the callback (which must therefore be a
// permanent one) and deletes it; until the first Next, ByteCount is 0.
class LazyStringOutputStream : public StringOutputStream {
 public:
  explicit LazyStringOutputStream(ResultCallback<std::string*>* callback);
  ~LazyStringOutputStream() override;

  bool Next(void** data, int* size) override;
  int64 ByteCount() const override;

 private:
  const std::unique_ptr<ResultCallback<std::string*>> callback_;
  bool target_is_set_;
};

// A source that can only copy into a caller's buffer.
class CopyingInputStream {
 public:
  virtual ~CopyingInputStream();

  // Copies up to size bytes into buffer: the number copied, 0 at the end of
  // the data, negative on an error.
  virtual int Read(void* buffer, int size) = 0;
  // Skips count bytes and returns how many were skipped. The default reads
  // them into a scratch area.
  virtual int Skip(int count);
};

// A sink that can only copy from a caller's buffer.
class CopyingOutputStream {
 public:
  virtual ~CopyingOutputStream();

  // Writes all size bytes; false on an error.
  virtual bool Write(const void* buffer, int size) = 0;
};

// A CopyingInputStream (borrowed) as a zero-copy stream, through a buffer
// of block_size bytes (8192 when block_size <= 0) allocated at the first
// Next and freed at the end of the data. A Read error is final: Next and
// Skip fail from then on.
class CopyingInputStreamAdaptor : public ZeroCopyInputStream {
 public:
  explicit CopyingInputStreamAdaptor(CopyingInputStream* copying_stream,
                                     int block_size = -1);
  ~CopyingInputStreamAdaptor() override;

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64 ByteCount() const override;

 private:
  void AllocateBufferIfNeeded();
  void FreeBuffer();

  CopyingInputStream* const copying_stream_;
  bool failed_;     // a Read reported an error
  int64 position_;  // bytes obtained from the copying stream
  std::unique_ptr<uint8[]> buffer_;
  const int buffer_size_;
  int buffer_used_;   // valid bytes from the latest Read
  int backup_bytes_;  // at the end of the valid bytes, to be returned again
};

// A CopyingOutputStream (borrowed) as a zero-copy stream, through a buffer
// of block_size bytes (8192 when block_size <= 0). The buffer is written
// through when a full block was handed out and another is asked for, on
// Flush and on destruction (whose result is lost: call Flush first to know
// it). A Write error is final.
class CopyingOutputStreamAdaptor : public ZeroCopyOutputStream {
 public:
  explicit CopyingOutputStreamAdaptor(CopyingOutputStream* copying_stream,
                                      int block_size = -1);
  ~CopyingOutputStreamAdaptor() override;

  // Writes the buffered bytes through; false once a Write failed.
  bool Flush();

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64 ByteCount() const override;

 private:
  bool WriteBuffer();
  void AllocateBufferIfNeeded();
  void FreeBuffer();

  CopyingOutputStream* const copying_stream_;
  bool failed_;     // a Write failed
  int64 position_;  // bytes written through
  std::unique_ptr<uint8[]> buffer_;
  const int buffer_size_;
  int buffer_used_;  // handed out and not backed up, not yet written
};

// A writable pointer to the first byte of *s.
inline char* mutable_string_data(std::string* s) { return &(*s)[0]; }

// (mutable_string_data(s), true): the bytes of a standard string are always
// contiguous and writable.
inline std::pair<char*, bool> as_string_data(std::string* s) {
  return std::make_pair(mutable_string_data(s), true);
}

}  // namespace io
}  // namespace proto2

#endif  // NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_IMPL_LITE_H_
