// Varints read from a DataBuffer whose blocks the input cuts (each block an
// allocation of its own, so that a read past a block's end is caught).
// Starting at every offset, ReadVarint32, ReadVarint64 and
// ReadVarint32NonNegative agree with decoding the same bytes flat: the
// same success, value and end, and no move on failure. Values written with
// WriteVarint32/64 read back in order, each taking its encoded length.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "fuzz/fragments.h"
#include "iobuffer/databuffer.h"
#include "strings/memblock.h"
#include "strings/stringpiece.h"
#include "util/coding/varint.h"

namespace {

// The bytes as blocks of the lengths cuts gives (1 to 16 each, see
// fuzz/fragments.h), cycled so that the cuts go on to the end; one block
// without cuts.
void AppendCut(StringPiece bytes, StringPiece cuts, DataBuffer* buffer) {
  const size_t size = static_cast<size_t>(bytes.size());
  const size_t ncuts = static_cast<size_t>(cuts.size());
  size_t at = 0;
  for (size_t k = 0; at < size; ++k) {
    const size_t want =
        ncuts > 0 ? 1 + static_cast<unsigned char>(cuts[k % ncuts]) % 16 : size - at;
    const size_t n = std::min(want, size - at);
    char* block = new char[n];
    memcpy(block, bytes.data() + at, n);
    buffer->AppendMemBlock(new NewedMemBlock(block, n));
    at += n;
  }
}

void CheckReads(StringPiece bytes, StringPiece cuts) {
  DataBuffer buffer(128, 0, 0);
  AppendCut(bytes, cuts, &buffer);
  CHECK_EQ(buffer.Length(), bytes.size());
  const char* const flat = bytes.data();
  const char* const limit = flat + bytes.size();
  DataPosition pos(&buffer);
  for (int64 offset = 0; offset <= bytes.size(); ++offset) {
    if (offset > 0) pos.Advance(1);
    CHECK_EQ(pos.Position(), offset);

    uint64 v64 = 0, f64 = 0;
    const char* end64 = Varint::Parse64WithLimit(flat + offset, limit, &f64);
    CHECK_EQ(pos.ReadVarint64(&v64), end64 != nullptr) << offset;
    if (end64 != nullptr) {
      CHECK_EQ(v64, f64);
      CHECK_EQ(pos.Position(), end64 - flat);
      pos.Retract(end64 - flat - offset);
    }
    CHECK_EQ(pos.Position(), offset);

    uint32 v32 = 0, f32 = 0;
    const char* end32 = Varint::Parse32WithLimit(flat + offset, limit, &f32);
    CHECK_EQ(pos.ReadVarint32(&v32), end32 != nullptr) << offset;
    if (end32 != nullptr) {
      CHECK_EQ(v32, f32);
      CHECK_EQ(pos.Position(), end32 - flat);
      pos.Retract(end32 - flat - offset);
    }
    CHECK_EQ(pos.Position(), offset);

    int32 nonnegative = 0;
    const bool ok = pos.ReadVarint32NonNegative(&nonnegative);
    CHECK_EQ(ok, end32 != nullptr && static_cast<int32>(f32) >= 0) << offset;
    if (ok) CHECK_EQ(static_cast<uint32>(nonnegative), f32);
    // A negative value is consumed all the same.
    CHECK_EQ(pos.Position(), end32 != nullptr ? end32 - flat : offset);
    pos.Retract(pos.Position() - offset);
  }
}

void CheckWriteThenRead(StringPiece bytes) {
  // Each 9 bytes: a width selector and a value.
  std::vector<uint64> values;
  std::vector<bool> wide;
  DataBuffer buffer(128, 0, 0);
  int64 length = 0;
  for (int64 at = 0; at + 9 <= bytes.size(); at += 9) {
    uint64 v;
    memcpy(&v, bytes.data() + at + 1, 8);
    const bool is_wide = (bytes[at] & 1) != 0;
    // Shifted so that short encodings are as common as long ones.
    v >>= static_cast<unsigned char>(bytes[at]) % 64;
    if (is_wide) {
      buffer.WriteVarint64(v);
      length += Varint::Length64(v);
    } else {
      v = static_cast<uint32>(v);
      buffer.WriteVarint32(static_cast<uint32>(v));
      length += Varint::Length32(static_cast<uint32>(v));
    }
    values.push_back(v);
    wide.push_back(is_wide);
  }
  CHECK_EQ(buffer.Length(), length);
  DataPosition pos(&buffer);
  for (size_t i = 0; i < values.size(); ++i) {
    const int64 before = pos.Position();
    if (wide[i]) {
      uint64 v = 0;
      CHECK(pos.ReadVarint64(&v)) << i;
      CHECK_EQ(v, values[i]);
      CHECK_EQ(pos.Position() - before, Varint::Length64(v));
    } else {
      uint32 v = 0;
      CHECK(pos.ReadVarint32(&v)) << i;
      CHECK_EQ(v, values[i]);
      CHECK_EQ(pos.Position() - before, Varint::Length32(v));
    }
  }
  CHECK(pos.IsEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  StringPiece cuts, bytes;
  fuzzing::SplitCuts(StringPiece(reinterpret_cast<const char*>(data), size), &cuts, &bytes);
  CheckReads(bytes, cuts);
  CheckWriteThenRead(bytes);
  return 0;
}
