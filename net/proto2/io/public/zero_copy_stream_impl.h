// Zero-copy streams over Cords, file descriptors and standard iostreams, and
// two combinators over other input streams:
//
//   CordInputStream / CordOutputStream     a Cord, fragment by fragment /
//                                          through regions the Cord allocates
//   FileInputStream / FileOutputStream     a file descriptor
//   IstreamInputStream / OstreamOutputStream  a standard iostream
//   ConcatenatingInputStream               several input streams in a row
//   LimitingInputStream                    at most n bytes of another stream
//
//   LimitingInputStream body(&connection_input, frame_length);
//   CodedInputStream input(&body);
//   ...  // destroying body leaves what it over-read for the next reader
//
// None of them owns or closes what it wraps unless told to; the wrapped
// Cord, descriptor, iostream or stream must outlive the adaptor. Each is
// used by one thread at a time.
#ifndef NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_IMPL_H_
#define NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_IMPL_H_

#include <iosfwd>

#include "base/integral_types.h"
#include "net/proto2/io/public/zero_copy_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "strings/cord_reader.h"

class Cord;

namespace proto2 {
namespace io {

// Reads a Cord (which must not change meanwhile) fragment by fragment,
// handing out the Cord's own memory.
class CordInputStream : public ZeroCopyInputStream {
 public:
  explicit CordInputStream(const Cord& cord);

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64 ByteCount() const override;
  bool CopyToByteSink(strings::ByteSink* sink, int count) override;

 private:
  CordReader reader_;  // at the first byte neither handed out nor skipped
  // Bytes of the fragment last handed out (less what BackUp returned) that
  // count as read but are not yet skipped in the reader.
  int pending_skip_;
};

// Appends to a Cord through regions the Cord allocates. size_hint is the
// size the caller expects the whole Cord to reach (0 for none): regions
// fill up to it, then each is at least as large as the Cord already is.
// ByteCount includes what the Cord held before.
class CordOutputStream : public ZeroCopyOutputStream {
 public:
  CordOutputStream(Cord* cord, int size_hint = 0);

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64 ByteCount() const override;
  // Appends the Cord, sharing its memory.
  bool WriteCord(const Cord& cord) override;

  // The smallest region asked for once the hint is reached.
  static constexpr int kMinBlockSize = 128;

 private:
  Cord* const cord_;
  const int size_hint_;
};

// Reads a file descriptor in blocks of block_size bytes (8192 when
// block_size <= 0). Skips seek when the descriptor allows it; after one
// failed lseek they read.
class FileInputStream : public ZeroCopyInputStream {
 public:
  explicit FileInputStream(int file_descriptor, int block_size = -1);

  // Closes the descriptor; false (with GetErrno) when close failed. Nothing
  // may be read afterwards.
  bool Close();
  // The descriptor is closed when the stream is destroyed, when set.
  void SetCloseOnDelete(bool value) { copying_input_.SetCloseOnDelete(value); }
  // The errno of the last failed system call, 0 when none failed.
  int GetErrno() const { return copying_input_.GetErrno(); }

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64 ByteCount() const override;

 private:
  class CopyingFileInputStream : public CopyingInputStream {
   public:
    explicit CopyingFileInputStream(int file_descriptor);
    ~CopyingFileInputStream() override;

    bool Close();
    void SetCloseOnDelete(bool value) { close_on_delete_ = value; }
    int GetErrno() const { return errno_; }

    int Read(void* buffer, int size) override;
    int Skip(int count) override;

   private:
    const int file_;
    bool close_on_delete_;
    bool is_closed_;
    int errno_;  // of the last failed system call
    bool previous_seek_failed_;  // from then on every skip reads
  };

  CopyingFileInputStream copying_input_;
  CopyingInputStreamAdaptor impl_;
};

// Writes a file descriptor through a buffer of block_size bytes (8192 when
// block_size <= 0), flushed when full, on Flush, on Close and on
// destruction.
class FileOutputStream : public ZeroCopyOutputStream {
 public:
  explicit FileOutputStream(int file_descriptor, int block_size = -1);
  ~FileOutputStream() override;

  // Flushes, then closes the descriptor even when the flush failed; true
  // only when both succeeded.
  bool Close();
  // Writes the buffered bytes; false once a write failed.
  bool Flush();
  void SetCloseOnDelete(bool value) { copying_output_.SetCloseOnDelete(value); }
  int GetErrno() const { return copying_output_.GetErrno(); }

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64 ByteCount() const override;

 private:
  class CopyingFileOutputStream : public CopyingOutputStream {
   public:
    explicit CopyingFileOutputStream(int file_descriptor);
    ~CopyingFileOutputStream() override;

    bool Close();
    void SetCloseOnDelete(bool value) { close_on_delete_ = value; }
    int GetErrno() const { return errno_; }

    bool Write(const void* buffer, int size) override;

   private:
    const int file_;
    bool close_on_delete_;
    bool is_closed_;
    int errno_;
  };

  CopyingFileOutputStream copying_output_;
  CopyingOutputStreamAdaptor impl_;
};

// Reads a standard input stream in blocks of block_size bytes (8192 when
// block_size <= 0). A read error ends the data.
class IstreamInputStream : public ZeroCopyInputStream {
 public:
  explicit IstreamInputStream(std::istream* stream, int block_size = -1);

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64 ByteCount() const override;

 private:
  class CopyingIstreamInputStream : public CopyingInputStream {
   public:
    explicit CopyingIstreamInputStream(std::istream* input) : input_(input) {}
    int Read(void* buffer, int size) override;

   private:
    std::istream* const input_;
  };

  CopyingIstreamInputStream copying_input_;
  CopyingInputStreamAdaptor impl_;
};

// Writes a standard output stream through a buffer of block_size bytes
// (8192 when block_size <= 0), flushed into the stream on destruction.
class OstreamOutputStream : public ZeroCopyOutputStream {
 public:
  explicit OstreamOutputStream(std::ostream* stream, int block_size = -1);
  ~OstreamOutputStream() override;

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64 ByteCount() const override;

 private:
  class CopyingOstreamOutputStream : public CopyingOutputStream {
   public:
    explicit CopyingOstreamOutputStream(std::ostream* output) : output_(output) {}
    bool Write(const void* buffer, int size) override;

   private:
    std::ostream* const output_;
  };

  CopyingOstreamOutputStream copying_output_;
  CopyingOutputStreamAdaptor impl_;
};

// Reads the count streams of an array (not copied; it must outlive the
// stream) one after the other, as one stream.
class ConcatenatingInputStream : public ZeroCopyInputStream {
 public:
  ConcatenatingInputStream(ZeroCopyInputStream* const streams[], int count);

  bool Next(const void** data, int* size) override;
  // Stops the process after a failed Next (no stream is left to take the
  // bytes back).
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64 ByteCount() const override;
  bool AllowsAliasing() const override { return allows_aliasing_; }
  bool CopyToByteSink(strings::ByteSink* sink, int count) override;

 private:
  ZeroCopyInputStream* const* streams_;  // the current stream first
  int stream_count_;                     // remaining, the current one included
  int64 bytes_retired_;                  // final ByteCount of the used-up ones
  bool allows_aliasing_;                 // of every stream, at construction
};

// Reads at most limit bytes of input. What a block of input held beyond
// the limit is given back to input when the stream is destroyed, so that
// the input's next reader starts right after the limit.
class LimitingInputStream : public ZeroCopyInputStream {
 public:
  LimitingInputStream(ZeroCopyInputStream* input, int64 limit);
  ~LimitingInputStream() override;

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64 ByteCount() const override;
  bool AllowsAliasing() const override { return input_->AllowsAliasing(); }
  bool CopyToByteSink(strings::ByteSink* sink, int count) override;

 private:
  ZeroCopyInputStream* const input_;
  // Bytes that may still be read; negative after a Next that overshot:
  // minus the bytes taken from input beyond the limit.
  int64 limit_;
  int64 prior_bytes_read_;  // input's ByteCount at construction
};

}  // namespace io
}  // namespace proto2

#endif  // NET_PROTO2_IO_PUBLIC_ZERO_COPY_STREAM_IMPL_H_
