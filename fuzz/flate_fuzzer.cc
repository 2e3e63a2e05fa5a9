// The flate decoder: every raw deflate stream zlib decodes with a window
// of 2^w bytes (w from 8 to 15), ours decodes with the same window to the
// same bytes (ours also takes some streams zlib refuses: the large-window
// and clamped-symbol extensions); fed in pieces, or stopping at every sync
// marker, it decodes any input as it does in one piece. Any bytes deflated
// by our encoder at any level inflate back, with our decoder and zlib's.
#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "fuzz/zlib_reference.h"
#include "util/compression/flate/internal/deflate.h"
#include "util/compression/flate/internal/inflate.h"
#include "util/compression/flate_io.h"

namespace {

using util::compression::FlateCompress;
using util::compression::FlateDecompress;

// Decoded output beyond this is refused, so that small inputs cannot ask
// for gigabytes.
constexpr uint64_t kMaxOutput = 256 << 10;

// Hands out its bytes in pieces of the sizes listed (cycling), and takes
// back what the decoder did not use.
class PiecesIn : public util::compression::FlateIn {
 public:
  PiecesIn(const std::string& data, const std::vector<size_t>& pieces)
      : data_(data), pieces_(pieces) {}
  const char* Read(size_t n, size_t* got) override {
    if (pos_ >= data_.size()) return nullptr;
    const size_t piece = pieces_.empty() ? data_.size() : pieces_[next_++ % pieces_.size()];
    *got = std::min({n, piece, data_.size() - pos_});
    const char* p = data_.data() + pos_;
    pos_ += *got;
    return p;
  }
  void Finished(size_t n) override {
    CHECK_LE(n, pos_);
    pos_ -= n;
  }
  bool HasLinearMemory(size_t*, const void**) override { return false; }

 private:
  const std::string& data_;
  const std::vector<size_t> pieces_;
  size_t next_ = 0;
  size_t pos_ = 0;
};

struct Decoded {
  int code;
  std::string out;
};

Decoded Ours(const std::string& stream, int lg_window, const std::vector<size_t>& pieces,
             bool stop_at_sync_markers) {
  FlateDecompress inflater;
  CHECK_EQ(inflater.Init(lg_window), 0);
  Decoded d;
  util::compression::FlateStringOut out(&d.out, kMaxOutput);
  if (pieces.empty() && !stop_at_sync_markers) {
    util::compression::FlateMemIn in(stream.data(), stream.size());
    d.code = inflater.Decompress(&in, &out);
    return d;
  }
  PiecesIn in(stream, pieces);
  do {
    d.code = inflater.DecompressSome(
        stop_at_sync_markers ? FlateDecompress::kToSyncMarker : FlateDecompress::kToFinalBlock,
        &in, &out);
  } while (d.code == util::compression::kFlateSyncMarker);
  return d;
}

// zlib's raw inflate; false unless the stream ends within the limit.
bool Zlib(const std::string& stream, int window_bits, std::string* out) {
  return fuzzing::ZlibInflate(stream, -window_bits, kMaxOutput, out, /*trailing=*/true);
}

void CheckDecoding(const std::string& stream, int window_bits,
                   const std::vector<size_t>& pieces) {
  const Decoded whole = Ours(stream, window_bits, {}, false);
  const Decoded split = Ours(stream, window_bits, pieces, false);
  CHECK_EQ(split.code, whole.code);
  if (whole.code == 0) CHECK(split.out == whole.out);
  const Decoded synced = Ours(stream, window_bits, pieces, true);
  CHECK_EQ(synced.code, whole.code);
  if (whole.code == 0) CHECK(synced.out == whole.out);

  std::string reference;
  if (Zlib(stream, window_bits, &reference)) {
    CHECK_EQ(whole.code, 0) << util::compression::FlateErr(whole.code);
    CHECK(whole.out == reference);
  }
}

void CheckRoundTrip(const std::string& bytes, int window_bits, int level) {
  FlateCompress deflater;
  CHECK_EQ(deflater.Init(window_bits, level), 0);
  std::string packed(FlateCompress::MaxCompressedSize(bytes.size()), '\0');
  util::compression::FlateMemIn in(bytes.data(), bytes.size());
  util::compression::FlateMemOut out(&packed[0], packed.size());
  CHECK_EQ(deflater.Compress(FlateCompress::kCompressAndFinish, &in, &out), 0);
  packed.resize(out.position());

  const Decoded ours = Ours(packed, window_bits, {}, false);
  CHECK_EQ(ours.code, 0) << util::compression::FlateErr(ours.code);
  CHECK(ours.out == bytes);
  std::string reference;
  CHECK(Zlib(packed, window_bits, &reference));
  CHECK(reference == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  FuzzedDataProvider provider(data, size);
  const int window_bits = provider.ConsumeIntegralInRange(8, 15);
  const int level = provider.ConsumeIntegralInRange(0, 9);
  std::vector<size_t> pieces(provider.ConsumeIntegralInRange(0, 4));
  for (size_t& piece : pieces) piece = provider.ConsumeIntegralInRange(1, 64);
  const std::string rest = provider.ConsumeRemainingBytesAsString();
  CheckDecoding(rest, window_bits, pieces);
  CheckRoundTrip(rest, window_bits, level);
  return 0;
}
