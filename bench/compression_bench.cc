// The compressors and checksums of util/compression and util/hash beside
// zlib on the same inputs in the same run: Krelmo against zlib at level 1
// (both directions, on text and on random bytes, with the compressed sizes),
// the flate decoder against zlib's raw inflate on level-6 streams, and
// FastAdler32 against zlib's adler32.
#include <stdio.h>
#include <zlib.h>

#include <string>

#include "bench/harness.h"
#include "bench/inputs.h"
#include "bench/zlib_baseline.h"
#include "util/compression/flate/internal/inflate.h"
#include "util/compression/flate_io.h"
#include "util/compression/krelmo/internal/krelmo.h"
#include "util/hash/adler32.h"

namespace {

void KrelmoBeside(const char* what, const std::string& input) {
  util::compression::krelmo::Krelmo krelmo;
  std::string packed;
  krelmo.Compress(input, &packed);
  const std::string zpacked = bench::ZlibCompress(input, 1);
  printf("%s: %zu bytes; Krelmo %zu bytes (%.1f%%), zlib level 1 %zu bytes (%.1f%%)\n",
         what, input.size(), packed.size(), 100.0 * packed.size() / input.size(),
         zpacked.size(), 100.0 * zpacked.size() / input.size());

  std::string out(krelmo.MaxCompressedLength(input.size()), '\0');
  std::string zout(compressBound(input.size()), '\0');
  bench::Compare(
      std::string("Krelmo compress vs zlib level 1, ") + what, input.size(),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(krelmo.RawCompress(input, &out[0]));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          uLongf size = zout.size();
          compress2(reinterpret_cast<Bytef*>(&zout[0]), &size,
                    reinterpret_cast<const Bytef*>(input.data()), input.size(), 1);
          bench::DoNotOptimize(size);
        }
      });

  std::string back(input.size(), '\0');
  bench::ExpectSame(
      krelmo.RawUncompress(packed.data(), packed.size(), &back[0], back.size()) && back == input,
      std::string("Krelmo's round trip of ") + what);
  bench::ExpectSame(bench::ZlibUncompressesTo(zpacked, input),
                    std::string("zlib's round trip of ") + what);
  bench::Compare(
      std::string("Krelmo uncompress vs zlib uncompress, ") + what, input.size(),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(krelmo.RawUncompress(packed.data(), packed.size(),
                                                    &back[0], back.size()));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          uLongf size = back.size();
          uncompress(reinterpret_cast<Bytef*>(&back[0]), &size,
                     reinterpret_cast<const Bytef*>(zpacked.data()), zpacked.size());
          bench::DoNotOptimize(size);
        }
      });
}

std::string RawDeflate(const std::string& input, int level) {
  z_stream z = {};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, input.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = input.size();
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = out.size();
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void InflateBeside(const char* what, const std::string& input) {
  const std::string stream = RawDeflate(input, 6);
  std::string out(input.size(), '\0');
  util::compression::FlateDecompress ours;
  ours.Init(15);
  z_stream z = {};
  inflateInit2(&z, -15);
  {
    util::compression::FlateMemIn in(stream.data(), stream.size());
    util::compression::FlateMemOut sink(&out[0], out.size());
    bench::ExpectSame(ours.Decompress(&in, &sink) == 0 && sink.position() == input.size() &&
                          out == input,
                      std::string("the flate decoder on ") + what);
  }
  bench::Compare(
      std::string("flate decoder vs zlib raw inflate, level 6, ") + what, input.size(),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          ours.Reset();
          util::compression::FlateMemIn in(stream.data(), stream.size());
          util::compression::FlateMemOut sink(&out[0], out.size());
          bench::DoNotOptimize(ours.Decompress(&in, &sink));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          inflateReset(&z);
          z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
          z.avail_in = stream.size();
          z.next_out = reinterpret_cast<Bytef*>(&out[0]);
          z.avail_out = out.size();
          bench::DoNotOptimize(inflate(&z, Z_FINISH));
        }
      });
  inflateEnd(&z);
}

void AdlerBeside(size_t n) {
  const std::string data = bench::RandomBytes(n);
  const uint8* bytes = reinterpret_cast<const uint8*>(data.data());
  bench::ExpectSame(FastAdler32(1, bytes, n) == adler32(1, bytes, static_cast<uInt>(n)),
                    "Adler-32 of " + std::to_string(n) + " bytes");
  bench::Compare(
      "FastAdler32 (SSE2) vs zlib adler32, " + std::to_string(n / 1024) + " KiB", n,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(FastAdler32(1, bytes, n));
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(adler32(1, bytes, static_cast<uInt>(n)));
        }
      });
}

}  // namespace

int main() {
  FastAdler32Init();  // what the "adler32" initializer does at start-up
  const std::string text = bench::LicenseTexts();
  const std::string random = bench::RandomBytes(256 * 1024);
  KrelmoBeside("license texts", text);
  KrelmoBeside("random bytes", random);
  InflateBeside("license texts", text);
  InflateBeside("random bytes", random);
  AdlerBeside(64 * 1024);
  AdlerBeside(1024 * 1024);
  return 0;
}
