// Krelmo: any bytes compress within the announced bound and uncompress
// back, flat and as streams through fragmented Cords, with the shared
// adaptor and a reused object alike. Any input is judged alike by the flat
// and the stream decoder, which then give the same bytes, of the length
// the header announces.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "fuzz/fragments.h"
#include "strings/bytestream.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/stringpiece.h"
#include "util/compression/compressor.h"
#include "util/compression/krelmo/internal/krelmo.h"

namespace {

constexpr size_t kMaxAnnounced = 1 << 20;

using util::compression::krelmo::Krelmo;

void CheckRoundTrip(Krelmo* krelmo, const std::string& bytes, StringPiece cuts) {
  util::compression::Compressor* shared = util::compression::KrelmoCompressor();
  std::string packed;
  const size_t n = shared->Compress(bytes, &packed);
  CHECK_EQ(n, packed.size());
  CHECK_LE(packed.size(), shared->MaxCompressedLength(bytes.size()));
  std::string again;
  krelmo->Compress(bytes, &again);
  CHECK(again == packed);  // the format is fixed to the bit

  size_t announced = 0;
  CHECK(shared->GetUncompressedLength(packed, &announced));
  CHECK_EQ(announced, bytes.size());
  std::string back;
  CHECK(krelmo->Uncompress(packed, &back));
  CHECK(back == bytes);

  const Cord fragmented_packed = fuzzing::FragmentedCord(packed, cuts);
  CordReader reader(fragmented_packed);
  std::string streamed;
  strings::StringByteSink sink(&streamed);
  CHECK(shared->UncompressStream(&reader, &sink));
  CHECK(streamed == bytes);

  // Compressing from a fragmented source gives the same bytes.
  const Cord fragmented_bytes = fuzzing::FragmentedCord(bytes, cuts);
  CordReader source(fragmented_bytes);
  std::string from_stream;
  strings::StringByteSink packed_sink(&from_stream);
  krelmo->CompressStream(&source, &packed_sink);
  CHECK(from_stream == packed);
}

void CheckDecoding(Krelmo* krelmo, const std::string& bytes, StringPiece cuts) {
  size_t announced = 0;
  const bool has_length = krelmo->GetUncompressedLength(bytes, &announced);
  // The decoders make room for the length the header announces before
  // reading on, as the format lets them; past a bound, a run measures only
  // that allocation.
  if (has_length && announced > kMaxAnnounced) return;
  std::string flat;
  const bool ok = krelmo->Uncompress(bytes, &flat);
  if (ok) {
    CHECK(has_length);
    CHECK_EQ(flat.size(), announced);
  }
  const Cord fragmented = fuzzing::FragmentedCord(bytes, cuts);
  CordReader reader(fragmented);
  std::string streamed;
  strings::StringByteSink sink(&streamed);
  CHECK_EQ(krelmo->UncompressStream(&reader, &sink), ok);
  if (ok) CHECK(streamed == flat);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  StringPiece cuts, payload;
  fuzzing::SplitCuts(StringPiece(reinterpret_cast<const char*>(data), size), &cuts, &payload);
  static Krelmo* const krelmo = new Krelmo;  // reused, as callers reuse it
  const std::string bytes = payload.ToString();
  CheckRoundTrip(krelmo, bytes, cuts);
  CheckDecoding(krelmo, bytes, cuts);
  return 0;
}
