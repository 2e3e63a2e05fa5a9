// Test support for code that reads a strings::ByteSource: a source whose
// Peek hands out at most a fixed number of bytes, so that readers meet
// their input cut at every place.
#ifndef STRINGS_BYTESTREAM_TEST_UTIL_H_
#define STRINGS_BYTESTREAM_TEST_UTIL_H_

#include <stddef.h>

#include "strings/bytestream.h"
#include "strings/stringpiece.h"

namespace strings {

// Lends data in fragments of fragment bytes; counts calls of its CopyTo.
class FragmentedSource : public ByteSource {
 public:
  FragmentedSource(StringPiece data, size_t fragment) : data_(data), fragment_(fragment) {}
  size_t Available() const override { return data_.size(); }
  StringPiece Peek() override { return data_.substr(0, fragment_); }
  void Skip(size_t n) override { data_.remove_prefix(n); }
  void CopyTo(ByteSink* sink, size_t n) override {
    ++copy_to_calls;
    ByteSource::CopyTo(sink, n);
  }

  int copy_to_calls = 0;

 private:
  StringPiece data_;
  const size_t fragment_;
};

}  // namespace strings

#endif  // STRINGS_BYTESTREAM_TEST_UTIL_H_
