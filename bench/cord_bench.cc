// Cord hot paths beside a std::string doing the same work: small appends,
// reading a large value fragment by fragment, comparing two equal large
// values built differently, copying, and fingerprinting a fragmented value.
#include <string.h>

#include <string>

#include "bench/harness.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "util/hash/fingerprint2011.h"

namespace {

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + 7);
  return s;
}

// The bytes as a Cord of many small appends (fragments of mixed sizes).
Cord Appended(const std::string& bytes, size_t piece) {
  Cord c;
  for (size_t i = 0; i < bytes.size(); i += piece) {
    c.Append(StringPiece(bytes.data() + i,
                         static_cast<stringpiece_ssize_type>(std::min(piece, bytes.size() - i))));
  }
  return c;
}

}  // namespace

int main() {
  const std::string piece = Bytes(16);
  bench::Compare(
      "Cord::Append 16 bytes x 4096 vs std::string::append", 16 * 4096,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Cord c;
          for (int k = 0; k < 4096; ++k) c.Append(piece);
          bench::DoNotOptimize(c.size());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::string s;
          for (int k = 0; k < 4096; ++k) s.append(piece);
          bench::DoNotOptimize(s.size());
        }
      });

  bench::Compare(
      "Cord::Append 5 bytes inline (x3) vs std::string::append", 15,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Cord c;
          c.Append(StringPiece(piece.data(), 5));
          c.Append(StringPiece(piece.data(), 5));
          c.Append(StringPiece(piece.data(), 5));
          bench::DoNotOptimize(c.size());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::string s;
          s.append(piece.data(), 5);
          s.append(piece.data(), 5);
          s.append(piece.data(), 5);
          bench::DoNotOptimize(s.size());
        }
      });

  const std::string mib = Bytes(1 << 20);
  const Cord flats(mib);
  bench::Compare(
      "CordReader fragments + sum, 1 MiB vs a loop over std::string", 1 << 20,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          uint64 sum = 0;
          CordReader reader(flats);
          StringPiece fragment;
          while (reader.ReadFragment(&fragment)) {
            for (char ch : fragment) sum += static_cast<uint8>(ch);
          }
          bench::DoNotOptimize(sum);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          uint64 sum = 0;
          for (char ch : mib) sum += static_cast<uint8>(ch);
          bench::DoNotOptimize(sum);
        }
      });

  const Cord appended = Appended(mib, 1000);
  const std::string mib_copy = mib;
  bench::Compare(
      "Cord == Cord, 1 MiB in different fragments vs std::string ==", 1 << 20,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(flats == appended);
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(mib == mib_copy);
      });

  bench::Compare(
      "Cord::ToString 1 MiB vs std::string copy", 1 << 20,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(appended.ToString().size());
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(std::string(mib).size());
      });

  bench::Compare(
      "Cord copy of a 1 MiB tree vs std::string copy", 1 << 20,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Cord copy(appended);
          bench::DoNotOptimize(copy.size());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(std::string(mib).size());
      });

  bench::Compare(
      "Fingerprint2011 of a fragmented 1 MiB Cord vs of flat bytes", 1 << 20,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(Fingerprint2011(appended));
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(Fingerprint2011(mib.data(), mib.size()));
        }
      });
  return 0;
}
