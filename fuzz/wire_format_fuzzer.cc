// The wire parsers of the message runtime over arbitrary bytes:
//   - an UnknownFieldSet parse that succeeds serialises to bytes that parse
//     back to a set serialising the same, whose computed size and array
//     form agree, and which the copying skip reproduces;
//   - the discarding skip agrees with the set parse on where the fields
//     end;
//   - a hand-written message parse that succeeds serialises to bytes that
//     parse back and serialise the same.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "net/proto2/internal/test_messages.h"
#include "net/proto2/internal/wire_format.h"
#include "net/proto2/internal/wire_format_lite.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/unknown_field_set.h"

namespace {

using proto2::UnknownFieldSet;
using proto2::internal::WireFormat;
using proto2::internal::WireFormatLite;
using proto2::io::CodedInputStream;
using proto2::io::CodedOutputStream;
using proto2::io::StringOutputStream;

std::string Serialized(const UnknownFieldSet& set) {
  std::string out;
  {
    StringOutputStream stream(&out);
    CodedOutputStream output(&stream);
    WireFormat::SerializeUnknownFields(set, &output);
  }
  CHECK_EQ(WireFormat::ComputeUnknownFieldsSize(set), static_cast<int>(out.size()));
  std::string array(out.size(), '\0');
  uint8* start = reinterpret_cast<uint8*>(&array[0]);
  CHECK(WireFormat::SerializeUnknownFieldsToArray(set, start) == start + array.size());
  CHECK(array == out);
  return out;
}

void CheckUnknownFields(const uint8_t* data, size_t size) {
  UnknownFieldSet set;
  const bool parsed = set.ParseFromArray(data, static_cast<int>(size));

  CodedInputStream skipping(data, static_cast<int>(size));
  const bool skipped = WireFormatLite::SkipMessage(&skipping) && skipping.ConsumedEntireMessage();
  CHECK_EQ(parsed, skipped);
  if (!parsed) return;

  const std::string bytes = Serialized(set);
  UnknownFieldSet again;
  CHECK(again.ParseFromString(bytes));
  CHECK(Serialized(again) == bytes);

  std::string copied;
  {
    StringOutputStream stream(&copied);
    CodedOutputStream output(&stream);
    CodedInputStream input(data, static_cast<int>(size));
    CHECK(WireFormatLite::SkipMessage(&input, &output));
  }
  CHECK(copied == bytes);

  UnknownFieldSet merged;
  merged.MergeFrom(set);
  merged.MergeFrom(merged);
  CHECK(Serialized(merged) == bytes + bytes);
}

void CheckMessage(const uint8_t* data, size_t size) {
  proto2::test::TestAll message;
  if (!message.ParsePartialFromArray(data, static_cast<int>(size))) return;
  const std::string bytes = message.SerializePartialAsString();
  proto2::test::TestAll again;
  CHECK(again.ParsePartialFromString(bytes));
  CHECK(again.SerializePartialAsString() == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  CheckUnknownFields(data, size);
  CheckMessage(data, size);
  return 0;
}
