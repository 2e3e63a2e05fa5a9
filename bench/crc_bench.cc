// Checksums and hashes: CRC-32C on the SSE4.2 engine and on the table
// engine beside zlib's crc32 over the same bytes, the other CRC engines,
// and the throughput of the fixed hashes and fingerprints.
#include <stdio.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>

#include "bench/harness.h"
#include "util/hash/cairn_hash.h"
#include "util/hash/crc.h"
#include "util/hash/crc32c.h"
#include "util/hash/crc_internal.h"
#include "util/hash/fingerprint.h"
#include "util/hash/fingerprint2011.h"
#include "util/hash/hash_to_32.h"
#include "util/hash/murmur.h"

namespace {

std::string RandomBytes(size_t n) {
  std::mt19937_64 rng(20240611);
  std::string s(n, '\0');
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const uint64 v = rng();
    memcpy(&s[i], &v, 8);
  }
  return s;
}

uint32 Zlib(const std::string& data, size_t n) {
  return static_cast<uint32>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(n)));
}

// A table engine for CRC-32C, with the conditioning CRC32C applies.
uint32 TableCRC32C(const CRC* table, const std::string& data, size_t n) {
  uint64 v = 0xFFFFFFFF;
  table->Extend(&v, nullptr, data.data(), static_cast<int64>(n));
  return static_cast<uint32>(v) ^ 0xFFFFFFFF;
}

void Bytes(const char* what, const std::string& data, size_t n,
           uint64 (*hash)(const char*, size_t)) {
  char name[80];
  snprintf(name, sizeof name, "%s, %zu bytes", what, n);
  bench::Report(name, static_cast<int64_t>(n), [&](int64_t iterations) {
    for (int64_t i = 0; i < iterations; ++i) {
      bench::DoNotOptimize(hash(data.data(), n));
      bench::ClobberMemory();
    }
  });
}

}  // namespace

int main() {
  const std::string data = RandomBytes(1 << 20);
  std::unique_ptr<CRC> table(CRCImpl::NewTableEngine(0x82F63B78, 0, 32, 0));
  const bool hardware = CanAccelerateCRC(0x82F63B78, 0, 32);
  printf("CRC-32C engine of CRC32C: %s\n", hardware ? "SSE4.2" : "table");

  for (size_t n : {size_t{1} << 20, size_t{64} << 10, size_t{4096}, size_t{64}}) {
    char name[80];
    snprintf(name, sizeof name, "CRC32C::Extend vs zlib crc32, %zu bytes", n);
    bench::Compare(
        name, static_cast<int64_t>(n),
        [&](int64_t iterations) {
          for (int64_t i = 0; i < iterations; ++i) {
            bench::DoNotOptimize(CRC32C::Compute(data.data(), n));
            bench::ClobberMemory();
          }
        },
        [&](int64_t iterations) {
          for (int64_t i = 0; i < iterations; ++i) {
            bench::DoNotOptimize(Zlib(data, n));
            bench::ClobberMemory();
          }
        });
    snprintf(name, sizeof name, "CRC-32C table engine vs zlib crc32, %zu bytes",
             n);
    bench::Compare(
        name, static_cast<int64_t>(n),
        [&](int64_t iterations) {
          for (int64_t i = 0; i < iterations; ++i) {
            bench::DoNotOptimize(TableCRC32C(table.get(), data, n));
            bench::ClobberMemory();
          }
        },
        [&](int64_t iterations) {
          for (int64_t i = 0; i < iterations; ++i) {
            bench::DoNotOptimize(Zlib(data, n));
            bench::ClobberMemory();
          }
        });
  }

  for (int degree : {64, 128}) {
    const CRC* crc = CRC::Default(degree, 0);
    char name[80];
    snprintf(name, sizeof name, "CRC::Default(%d) Extend, 1 MiB", degree);
    bench::Report(name, 1 << 20, [&](int64_t iterations) {
      for (int64_t i = 0; i < iterations; ++i) {
        uint64 lo, hi;
        crc->Empty(&lo, &hi);
        crc->Extend(&lo, &hi, data.data(), 1 << 20);
        bench::DoNotOptimize(lo);
        bench::ClobberMemory();
      }
    });
  }
  bench::Report("CRC32C::ExtendByZeroes, 1 GiB of zeroes", 0,
                [&](int64_t iterations) {
                  for (int64_t i = 0; i < iterations; ++i) {
                    bench::DoNotOptimize(
                        CRC32C::ExtendByZeroes(static_cast<uint32>(i), 1 << 30));
                  }
                });

  for (size_t n : {size_t{16}, size_t{64}, size_t{1024}, size_t{1} << 20}) {
    Bytes("Fingerprint2011", data, n, &Fingerprint2011);
    Bytes("Fingerprint", data, n, &Fingerprint);
    Bytes("util_hash::CairnHash64", data, n, &util_hash::CairnHash64);
    Bytes("util_hash::MurmurHash64", data, n, &util_hash::MurmurHash64);
    Bytes("HashTo32", data, n, [](const char* s, size_t len) -> uint64 {
      return HashTo32(s, len);
    });
  }
  return 0;
}
