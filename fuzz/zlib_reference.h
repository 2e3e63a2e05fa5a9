// The zlib library's own inflate, the second engine that the compression
// targets hold our decoders to.
#ifndef FUZZ_ZLIB_REFERENCE_H_
#define FUZZ_ZLIB_REFERENCE_H_

#include <stddef.h>
#include <zlib.h>

#include <string>

#include "base/logging.h"

namespace fuzzing {

// Inflates stream (window_bits as inflateInit2 takes them: negative for a
// raw stream, +16 for gzip) into out, at most max_output bytes. True when
// the stream ends, exactly at the end of the input unless trailing bytes
// are allowed.
inline bool ZlibInflate(const std::string& stream, int window_bits, size_t max_output,
                        std::string* out, bool trailing = false) {
  z_stream z = {};
  CHECK_EQ(inflateInit2(&z, window_bits), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  out->assign(max_output, '\0');
  z.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
  z.avail_out = static_cast<uInt>(out->size());
  const int r = inflate(&z, Z_FINISH);
  out->resize(z.total_out);
  const bool ok = r == Z_STREAM_END && (trailing || z.avail_in == 0);
  inflateEnd(&z);
  return ok;
}

}  // namespace fuzzing

#endif  // FUZZ_ZLIB_REFERENCE_H_
