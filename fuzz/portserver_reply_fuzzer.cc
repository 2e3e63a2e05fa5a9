// A port server's reply, as GetPortFromPortServer reads it: whatever the
// server sends (at most 511 bytes, terminated after them), the port taken
// from it is 0 or one of 1 to 65535, and it is the number a plain reading
// finds: optional white space, an optional sign, decimal digits.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "net/util/pick_unused_port.h"

namespace {

// The port the reply names by that plain reading, or 0.
int ReadPort(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  long value = 0;  // saturates above the port range
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= 65535) value = value * 10 + (*p - '0');
  }
  if (negative || value < 1 || value > 65535) return 0;
  return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 511) return 0;
  const std::string reply(reinterpret_cast<const char*>(data), size);  // NUL-terminated
  const int port = ParsePortServerReplyForTesting(reply.c_str());
  CHECK(port >= 0 && port <= 65535) << port << " from \"" << reply << "\"";
  CHECK_EQ(port, ReadPort(reply.c_str())) << "from \"" << reply << "\"";
  return 0;
}
