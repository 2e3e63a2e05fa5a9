// Vrisk: any bytes compress within the announced bound and uncompress
// back, through flat buffers and through fragmented Cords. Any input is
// judged alike by every decoder: the flat one, the stream one reading a
// fragmented Cord, the validator and the length reader; what they accept
// has the announced length, and the most that can be decoded of it is the
// whole output.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "fuzz/fragments.h"
#include "strings/bytestream.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/stringpiece.h"
#include "util/vrisk/vrisk.h"
#include "util/vrisk/vrisk_cord.h"

namespace {

constexpr size_t kMaxAnnounced = 1 << 20;

void CheckRoundTrip(const std::string& bytes, StringPiece cuts) {
  std::string packed, back;
  const size_t n = Vrisk::Compress(bytes, &packed);
  CHECK_EQ(n, packed.size());
  CHECK_LE(packed.size(), Vrisk::MaxCompressedLength(bytes.size()));
  CHECK(Vrisk::Uncompress(packed, &back));
  CHECK(back == bytes);
  CHECK(vrisk::IsValidCompressedBuffer(fuzzing::FragmentedCord(packed, cuts)));
  Cord cord_back;
  CHECK(vrisk::Uncompress(fuzzing::FragmentedCord(packed, cuts), &cord_back));
  CHECK(cord_back == Cord(bytes));
}

void CheckDecoding(const std::string& bytes, StringPiece cuts) {
  size_t announced = 0;
  const bool has_length = Vrisk::GetUncompressedLength(bytes, &announced);
  // The decoders make room for the length the header announces before
  // reading on, as the format lets them; past a bound, a run measures only
  // that allocation.
  if (has_length && announced > kMaxAnnounced) return;
  std::string flat;
  const bool ok = Vrisk::Uncompress(bytes, &flat);
  if (ok) {
    CHECK(has_length);
    CHECK_EQ(flat.size(), announced);
  }

  const Cord fragmented = fuzzing::FragmentedCord(bytes, cuts);
  CHECK_EQ(vrisk::IsValidCompressedBuffer(fragmented), ok);

  CordReader reader(fragmented);
  std::string streamed;
  strings::StringByteSink sink(&streamed);
  CHECK_EQ(Vrisk::Uncompress(&reader, &sink), ok);
  if (ok) CHECK(streamed == flat);

  CordReader prefix_reader(fragmented);
  const Cord prefix = Vrisk::UncompressAsMuchAsPossible(&prefix_reader);
  if (ok) {
    CHECK(prefix == Cord(flat));
  } else if (has_length) {
    CHECK_LE(prefix.size(), announced);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StringPiece cuts, payload;
  fuzzing::SplitCuts(StringPiece(reinterpret_cast<const char*>(data), size), &cuts, &payload);
  const std::string bytes = payload.ToString();
  CheckRoundTrip(bytes, cuts);
  CheckDecoding(bytes, cuts);
  return 0;
}
