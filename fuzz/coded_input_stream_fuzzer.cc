// The wire-format primitive reader over the same bytes three ways: a flat
// array, an input stream handing them out in one block, and one cutting
// them into blocks where the input says. A sequence of reads and limits
// drawn from the input gives the same results and positions on all three,
// up to and including the first read that fails; after it, only that all
// three failed. A stream reader, when destroyed, leaves its input at the
// position it reached.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "fuzz/fragments.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "strings/cord.h"
#include "strings/stringpiece.h"

namespace {

using proto2::io::CodedInputStream;

// What one operation gave: whether it succeeded, and the value or bytes.
struct Result {
  bool ok = true;
  bool is_read = true;  // a read whose failure ends the sequence
  uint64 value = 0;
  std::string bytes;

  bool operator==(const Result& o) const {
    return ok == o.ok && is_read == o.is_read && value == o.value && bytes == o.bytes;
  }
};

struct Op {
  int kind;
  int arg;
};

Result Apply(const Op& op, CodedInputStream* in, std::vector<CodedInputStream::Limit>* limits) {
  Result r;
  switch (op.kind) {
    case 0: {
      uint32 v = 0;
      r.ok = in->ReadVarint32(&v);
      r.value = r.ok ? v : 0;
      break;
    }
    case 1: {
      uint64 v = 0;
      r.ok = in->ReadVarint64(&v);
      r.value = r.ok ? v : 0;
      break;
    }
    case 2: {
      uint32 v = 0;
      r.ok = in->ReadLittleEndian32(&v);
      r.value = r.ok ? v : 0;
      break;
    }
    case 3: {
      uint64 v = 0;
      r.ok = in->ReadLittleEndian64(&v);
      r.value = r.ok ? v : 0;
      break;
    }
    case 4:
      r.value = in->ReadTag();
      r.ok = r.value != 0;
      break;
    case 5: {
      std::string buf(static_cast<size_t>(op.arg), '\0');
      r.ok = in->ReadRaw(&buf[0], op.arg);
      if (r.ok) r.bytes = buf;
      break;
    }
    case 6:
      r.ok = in->ReadString(&r.bytes, op.arg);
      if (!r.ok) r.bytes.clear();
      break;
    case 7: {
      Cord cord;
      r.ok = in->ReadCord(&cord, op.arg);
      if (r.ok) r.bytes = cord.ToString();
      break;
    }
    case 8: {
      std::string scratch;
      StringPiece piece;
      r.ok = in->ReadStringPiece(&piece, op.arg, &scratch);
      if (r.ok) r.bytes = piece.ToString();
      break;
    }
    case 9:
      r.ok = in->Skip(op.arg - 1);  // -1 too
      break;
    case 10:
      r.is_read = false;
      limits->push_back(in->PushLimit(op.arg));
      break;
    case 11:
      r.is_read = false;
      if (!limits->empty()) {
        in->PopLimit(limits->back());
        limits->pop_back();
      }
      break;
    case 12:
      r.is_read = false;
      r.ok = in->ExpectAtEnd();
      break;
    case 13:
      // TryConsumeTag looks only into the current block, so its answer
      // depends on the cuts; callers fall back to ReadTag, and the two
      // together do not.
      r.value = static_cast<uint32>(op.arg) + 1;  // 0 is no tag
      if (!in->TryConsumeTag(static_cast<uint32>(r.value))) {
        r.value = in->ReadTag();
        r.ok = r.value != 0;
      }
      break;
    default:
      r.is_read = false;
      r.value = static_cast<uint64>(static_cast<int64>(in->BytesUntilLimit()));
      break;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  FuzzedDataProvider p(data, size);
  std::vector<Op> ops(p.ConsumeIntegralInRange(0, 48));
  for (Op& op : ops) {
    op.kind = p.ConsumeIntegralInRange(0, 14);
    op.arg = p.ConsumeBool() ? p.ConsumeIntegralInRange(0, 20) : p.ConsumeIntegralInRange(0, 600);
  }
  const std::string cuts = p.ConsumeBytesAsString(p.ConsumeIntegralInRange(1, 16));
  const std::string bytes = p.ConsumeRemainingBytesAsString();
  const int n = static_cast<int>(bytes.size());
  const uint8* flat = reinterpret_cast<const uint8*>(bytes.data());

  // The cuts repeated over the whole input.
  std::string all_cuts;
  while (all_cuts.size() < bytes.size()) all_cuts += cuts;
  const Cord cord = fuzzing::FragmentedCord(bytes, all_cuts);
  proto2::io::ArrayInputStream whole(flat, n);
  proto2::io::CordInputStream cut(cord);

  auto flat_reader = std::make_unique<CodedInputStream>(flat, n);
  auto whole_reader = std::make_unique<CodedInputStream>(&whole);
  auto cut_reader = std::make_unique<CodedInputStream>(&cut);
  CodedInputStream* const readers[] = {flat_reader.get(), whole_reader.get(), cut_reader.get()};
  std::vector<CodedInputStream::Limit> limits[3];
  for (size_t i = 0; i < ops.size(); ++i) {
    Result results[3];
    for (int r = 0; r < 3; ++r) results[r] = Apply(ops[i], readers[r], &limits[r]);
    // A flat reader knows where its data ends, a stream reader only where
    // a limit does: where they stand at the end of the data with no limit
    // before it, ExpectAtEnd and BytesUntilLimit differ by design.
    const int until = readers[1]->BytesUntilLimit();
    const bool at_limit_only = ops[i].kind == 12 || ops[i].kind == 14;
    const bool flat_comparable =
        !at_limit_only || (until >= 0 && readers[1]->CurrentPosition() + until <= n);
    const int base = flat_comparable ? 0 : 1;
    for (int r = base + 1; r < 3; ++r) {
      CHECK(results[r] == results[base])
          << "reader " << r << ", op " << i << " kind " << ops[i].kind << " arg " << ops[i].arg
          << ": ok " << results[r].ok << " vs " << results[base].ok << ", value "
          << results[r].value << " vs " << results[base].value << ", " << results[r].bytes.size()
          << " vs " << results[base].bytes.size() << " bytes";
    }
    if (results[0].is_read && !results[0].ok) break;
    const int position = readers[0]->CurrentPosition();
    CHECK_EQ(readers[1]->CurrentPosition(), position) << "op " << i;
    CHECK_EQ(readers[2]->CurrentPosition(), position) << "op " << i;
  }
  const int whole_position = whole_reader->CurrentPosition();
  const int cut_position = cut_reader->CurrentPosition();
  whole_reader.reset();
  cut_reader.reset();
  CHECK_EQ(whole.ByteCount(), whole_position);
  CHECK_EQ(cut.ByteCount(), cut_position);
  return 0;
}
