// Vrisk beside zlib at level 1 and beside memcpy, on the same inputs in the
// same run: the GPL-3 text, generated structured text and random bytes.
// Prints the compressed sizes, then compression against zlib level 1,
// decompression against zlib's inflate, and for random bytes compression
// against a plain copy.
#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <random>
#include <string>

#include "bench/harness.h"
#include "bench/inputs.h"
#include "bench/zlib_baseline.h"
#include "util/vrisk/vrisk_codec.h"

namespace {

// Log-like lines: fields, numbers and repeated keys.
std::string StructuredText(size_t n) {
  static const char* const kHosts[] = {"alpha", "bravo", "charlie", "delta", "echo"};
  static const char* const kPaths[] = {"/index.html", "/api/v1/items", "/static/app.js",
                                       "/login", "/api/v1/users/42"};
  std::mt19937 rng(20261217);
  std::string s;
  char line[256];
  while (s.size() < n) {
    snprintf(line, sizeof line,
             "time=%u host=%s method=GET path=%s status=%d bytes=%u latency_us=%u\n",
             1700000000u + static_cast<unsigned>(s.size() / 97), kHosts[rng() % 5],
             kPaths[rng() % 5], rng() % 10 ? 200 : 404,
             static_cast<unsigned>(rng() % 100000), static_cast<unsigned>(rng() % 5000));
    s += line;
  }
  s.resize(n);
  return s;
}

void Beside(const char* what, const std::string& input, bool against_memcpy) {
  std::string packed;
  vrisk::Compress(input.data(), input.size(), &packed);
  const std::string zpacked = bench::ZlibCompress(input, 1);
  printf("%s: %zu bytes; Vrisk %zu bytes (%.1f%%), zlib level 1 %zu bytes (%.1f%%)\n", what,
         input.size(), packed.size(), 100.0 * packed.size() / input.size(), zpacked.size(),
         100.0 * zpacked.size() / input.size());

  std::string out(vrisk::MaxCompressedLength(input.size()), '\0');
  std::string zout(compressBound(input.size()), '\0');
  bench::Compare(
      std::string("Vrisk compress vs zlib level 1, ") + what, input.size(),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          size_t size;
          vrisk::RawCompress(input.data(), input.size(), &out[0], &size);
          bench::DoNotOptimize(size);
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
  bench::ExpectSame(vrisk::RawUncompress(packed.data(), packed.size(), &back[0]) && back == input,
                    std::string("Vrisk's round trip of ") + what);
  bench::ExpectSame(bench::ZlibUncompressesTo(zpacked, input),
                    std::string("zlib's round trip of ") + what);
  bench::Compare(
      std::string("Vrisk uncompress vs zlib inflate, ") + what, input.size(),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(vrisk::RawUncompress(packed.data(), packed.size(), &back[0]));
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

  if (!against_memcpy) return;
  std::string copy(input.size(), '\0');
  bench::Compare(
      std::string("Vrisk compress vs memcpy, ") + what, input.size(),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          size_t size;
          vrisk::RawCompress(input.data(), input.size(), &out[0], &size);
          bench::DoNotOptimize(size);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          memcpy(&copy[0], input.data(), input.size());
          bench::ClobberMemory();
        }
      });
}

}  // namespace

int main() {
  Beside("GPL-3", bench::ReadFile("/usr/share/common-licenses/GPL-3"), false);
  Beside("structured text", StructuredText(1 << 20), false);
  Beside("random bytes", bench::RandomBytes(1 << 20), true);
  return 0;
}
