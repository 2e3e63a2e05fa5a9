// Zero-copy streams that decompress from, or compress into, another
// zero-copy stream with zlib, in the gzip or the zlib format:
//
//   ArrayInputStream compressed(data, size);
//   GzipInputStream input(&compressed);          // gzip or zlib, detected
//   message.ParseFromZeroCopyStream(&input);
//
//   StringOutputStream compressed_out(&bytes);
//   GzipOutputStream output(&compressed_out);    // gzip
//   ... write through output ...
//   if (!output.Close()) ...
//
// Concatenated members (several gzip or zlib streams back to back) read as
// one stream. Neither stream owns the stream it wraps; each is used by one
// thread at a time.
#ifndef NET_PROTO2_IO_PUBLIC_GZIP_STREAM_H_
#define NET_PROTO2_IO_PUBLIC_GZIP_STREAM_H_

#include <zlib.h>

#include "base/integral_types.h"
#include "net/proto2/io/public/zero_copy_stream.h"

namespace proto2 {
namespace io {

// Inflates a sub-stream, handing out what each inflate step produced.
class GzipInputStream : public ZeroCopyInputStream {
 public:
  enum Format {
    AUTO = 0,  // a gzip or a zlib header, detected per member
    GZIP = 1,  // gzip header and trailer only
    ZLIB = 2,  // zlib header and trailer only; any other value too
  };

  // buffer_size is that of the decompressed blocks; -1 (or any value of 0
  // or less) means 65536.
  explicit GzipInputStream(ZeroCopyInputStream* sub_stream, Format format = AUTO,
                           int buffer_size = -1);
  ~GzipInputStream() override;

  // zlib's message for the last error, or null. Input that ends inside a
  // member (cut short) is an error too; at a member boundary it is the end
  // of the data.
  const char* ZlibErrorMessage() const { return zcontext_.msg; }

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64 ByteCount() const override;

 private:
  // One inflate step into the output buffer, fetching input when inflate
  // consumed all of it; Z_STREAM_END with a null output pointer when the
  // sub-stream has ended.
  int Inflate(int flush);
  void DoNextOutput(const void** data, int* size);

  const Format format_;
  ZeroCopyInputStream* const sub_stream_;
  // Its input fields point into the sub-stream's last block. Between calls
  // the bytes from output_position_ to next_out are decompressed and not
  // yet handed out.
  z_stream zcontext_;
  int zerror_;  // the last zlib result
  uint8* output_buffer_;
  uint8* output_position_;
  const size_t output_buffer_length_;
  int64 byte_count_;  // decompressed bytes of the members already finished
};

// Deflates into a sub-stream, whose blocks receive the compressed bytes
// directly. Close (also run by the destructor) writes the trailer.
class GzipOutputStream : public ZeroCopyOutputStream {
 public:
  enum Format {
    GZIP = 1,  // gzip header and trailer
    ZLIB = 2,  // zlib header and trailer
  };

  struct Options {
    Options();

    int format;                // GZIP or ZLIB
    int buffer_size;           // of the blocks handed to the writer; 65536
                               // when 0 or less
    int compression_level;     // zlib's; -1 is its default level
    int compression_strategy;  // zlib's; 0 is its default strategy
  };

  explicit GzipOutputStream(ZeroCopyOutputStream* sub_stream);
  GzipOutputStream(ZeroCopyOutputStream* sub_stream, const Options& options);
  ~GzipOutputStream() override;

  // Compresses everything written so far into the sub-stream (a full
  // flush); true also when there was nothing to flush.
  bool Flush();
  // Finishes the compressed stream. False when it failed, and for every
  // call after the first.
  bool Close();

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64 ByteCount() const override;

 private:
  void Init(ZeroCopyOutputStream* sub_stream, const Options& options);
  // Deflates the pending input into the sub-stream's blocks; for a full
  // flush or the finish, gives the unfilled tail of the last block back.
  int Deflate(int flush);

  ZeroCopyOutputStream* sub_stream_;
  void* sub_data_;     // the sub-stream block being filled, or null
  int sub_data_size_;  // its size
  z_stream zcontext_;  // its input fields point into input_buffer_
  int zerror_;         // the last zlib result
  void* input_buffer_;
  size_t input_buffer_length_;
};

}  // namespace io
}  // namespace proto2

#endif  // NET_PROTO2_IO_PUBLIC_GZIP_STREAM_H_
