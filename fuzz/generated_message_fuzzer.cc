// The table engine's parser over arbitrary bytes, through the generated
// FileDescriptorSet (every field kind of the descriptor schema, nested
// messages, unknown fields), Timestamp and Any (proto3; a string-piece and
// a Cord field). Whatever parses writes
// a fixed point: its bytes parse again to the same bytes, their count is
// ByteSize(), the stream and flat-array writers agree, and a copy and a
// merged-into-empty message write them too.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "tavrel/proto2/any.pb.h"
#include "tavrel/proto2/timestamp.pb.h"

namespace {

std::string StreamBytes(const proto2::MessageLite& m) {
  std::string out;
  m.ByteSize();
  proto2::io::StringOutputStream stream(&out);
  {
    proto2::io::CodedOutputStream coded(&stream);
    m.SerializeWithCachedSizes(&coded);
  }
  return out;
}

template <typename T>
void Check(const std::string& input) {
  T message;
  if (!message.ParsePartialFromString(input)) return;
  const std::string bytes = message.SerializePartialAsString();
  CHECK_EQ(static_cast<size_t>(message.ByteSize()), bytes.size());
  CHECK(StreamBytes(message) == bytes);
  T again;
  CHECK(again.ParsePartialFromString(bytes));
  CHECK(again.SerializePartialAsString() == bytes);
  T copy(message);
  CHECK(copy.SerializePartialAsString() == bytes);
  T merged;
  merged.MergeFrom(message);
  CHECK(merged.SerializePartialAsString() == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Check<proto2::FileDescriptorSet>(input);
  Check<proto2::FileOptions>(input);
  Check<tavrel::proto2::Timestamp>(input);
  Check<tavrel::proto2::Any>(input);
  return 0;
}
