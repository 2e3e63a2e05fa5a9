// Helpers of the generated-class tests: bytes as hex text, and a message's
// bytes through the stream writer (beside the flat-array one that the
// Serialize* entry points use).
#ifndef NET_PROTO2_INTERNAL_WIRE_BYTES_TEST_UTIL_H_
#define NET_PROTO2_INTERNAL_WIRE_BYTES_TEST_UTIL_H_

#include <string>

#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/message_lite.h"

namespace proto2 {
namespace test {

// "0a 02 61 62".
inline std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

inline std::string StreamBytes(const MessageLite& m) {
  std::string out;
  m.ByteSize();
  io::StringOutputStream stream(&out);
  {
    io::CodedOutputStream coded(&stream);
    m.SerializeWithCachedSizes(&coded);
  }
  return out;
}

}  // namespace test
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_WIRE_BYTES_TEST_UTIL_H_
