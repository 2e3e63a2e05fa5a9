// The message runtime's byte paths beside their natural baselines:
//   - varints decoded by CodedInputStream from a flat array and from 4 KiB
//     blocks, beside a memcpy of the same bytes;
//   - one-byte varints (the common case: tags, small numbers);
//   - 64-byte arena allocations beside malloc/free pairs, and two threads
//     on one arena beside one;
//   - gzip streams beside zlib's deflate and inflate called directly.
//
// Smoke mode (tools/bench.sh --smoke) uses small inputs.
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "bench/crew.h"
#include "bench/harness.h"
#include "bench/inputs.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/gzip_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/arena.h"

namespace {

using proto2::Arena;
using proto2::io::ArrayInputStream;
using proto2::io::ArrayOutputStream;
using proto2::io::CodedInputStream;
using proto2::io::CodedOutputStream;
using proto2::io::GzipInputStream;
using proto2::io::GzipOutputStream;

// Varints of every length: values up to 1 to 64 bits wide, in equal shares,
// until size bytes are filled. Returns the number of varints.
int64_t MixedVarints(size_t size, std::string* out) {
  bench::Values values(42);
  int64_t count = 0;
  uint8 buffer[10];
  while (out->size() + 10 <= size) {
    const uint64 v = values.Next();
    const int bits = 1 + static_cast<int>(v % 64);
    const uint64 value = bits == 64 ? v : v & ((1ull << bits) - 1);
    const uint8* end = CodedOutputStream::WriteVarint64ToArray(value, buffer);
    out->append(reinterpret_cast<const char*>(buffer), end - buffer);
    ++count;
  }
  return count;
}

// Decodes n varints, returning their sum so that nothing is optimised away.
uint64 SumVarints(CodedInputStream* input, int64_t n) {
  uint64 sum = 0;
  for (int64_t i = 0; i < n; ++i) {
    uint64 v;
    input->ReadVarint64(&v);
    sum += v;
  }
  return sum;
}

void VarintCases(size_t size, const bench::Options& options) {
  std::string varints;
  const int64_t count = MixedVarints(size, &varints);
  const int length = static_cast<int>(varints.size());
  std::string copy(varints.size(), '\0');
  const auto memcpy_body = [&](int64_t iterations) {
    for (int64_t i = 0; i < iterations; ++i) {
      memcpy(&copy[0], varints.data(), varints.size());
      bench::ClobberMemory();
    }
  };
  bench::Compare(
      "ReadVarint64 mixed lengths, flat vs memcpy", length,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          CodedInputStream input(reinterpret_cast<const uint8*>(varints.data()), length);
          bench::DoNotOptimize(SumVarints(&input, count));
        }
      },
      memcpy_body, options);
  bench::Compare(
      "ReadVarint64 mixed lengths, 4 KiB blocks vs memcpy", length,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          ArrayInputStream blocks(varints.data(), length, 4096);
          CodedInputStream input(&blocks);
          bench::DoNotOptimize(SumVarints(&input, count));
        }
      },
      memcpy_body, options);

  // One-byte varints: MB/s is millions of varints per second.
  std::string small(size, '\0');
  bench::Values values(7);
  for (char& c : small) c = static_cast<char>(values.Next() & 0x7F);
  const int small_length = static_cast<int>(small.size());
  std::string small_copy(small.size(), '\0');
  bench::Compare(
      "ReadVarint32 one-byte varints vs memcpy", small_length,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          CodedInputStream input(reinterpret_cast<const uint8*>(small.data()), small_length);
          uint32 sum = 0;
          for (int k = 0; k < small_length; ++k) {
            uint32 v;
            input.ReadVarint32(&v);
            sum += v;
          }
          bench::DoNotOptimize(sum);
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          memcpy(&small_copy[0], small.data(), small.size());
          bench::ClobberMemory();
        }
      },
      options);
}

// n allocations of 64 bytes in arena lifetimes of 1024 allocations (64 KiB,
// a request's worth): the arena is reset after each.
void ArenaAllocations(Arena* arena, int64_t n) {
  for (int64_t i = 1; i <= n; ++i) {
    bench::DoNotOptimize(arena->AllocateAligned(nullptr, 64));
    if ((i & 1023) == 0) arena->Reset();
  }
}

void ArenaCases(int64_t allocations, const bench::Options& options) {
  // Arena blocks come from malloc. Keep it from handing freed memory back
  // to the kernel between rounds, so that the figures measure the
  // allocators rather than the page faults of memory taken afresh.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  bench::Compare(
      "Arena::AllocateAligned 64 B vs malloc/free", 0,
      [&](int64_t iterations) {
        Arena arena;
        for (int64_t i = 0; i < iterations; ++i) ArenaAllocations(&arena, allocations);
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          for (int64_t k = 0; k < allocations; ++k) {
            void* p = malloc(64);
            bench::DoNotOptimize(p);
            free(p);
          }
        }
      },
      options);

  // Each thread allocates its share from one arena, which is then
  // destroyed: a reset must run alone. The ratio is the slowdown of each
  // thread when a second one allocates beside it.
  const int64_t per_thread = allocations / 10;
  // Crews kept across rounds: thread starts stay out of the figures, and
  // each thread keeps its own malloc arena and its memory warm.
  bench::Crew two(2), one(1);
  const auto on = [&](bench::Crew* crew, int threads, int64_t iterations) {
    for (int64_t i = 0; i < iterations; ++i) {
      Arena arena;
      crew->Run(threads, [&] {
        for (int64_t k = 0; k < per_thread; ++k) {
          bench::DoNotOptimize(arena.AllocateAligned(nullptr, 64));
        }
      });
    }
  };
  bench::Compare(
      "two threads on one arena vs one thread", 0,
      [&](int64_t iterations) { on(&two, 2, iterations); },
      [&](int64_t iterations) { on(&one, 1, iterations); }, options);
}

// size bytes of text: words of the license texts in a reproducible order.
std::string Text(size_t size) {
  const std::string source = bench::LicenseTexts();
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= source.size(); ++i) {
    if (i == source.size() || source[i] == ' ' || source[i] == '\n') {
      if (i > start) words.push_back(source.substr(start, i - start));
      start = i + 1;
    }
  }
  if (words.empty()) words.push_back("word");
  bench::Values values(3);
  std::string text;
  text.reserve(size);
  while (text.size() < size) {
    const uint64 v = values.Next();
    text += words[v % words.size()];
    text += (v >> 32) % 11 == 0 ? '\n' : ' ';
  }
  text.resize(size);
  return text;
}

void GzipCases(size_t size, const bench::Options& options) {
  const std::string text = Text(size);
  const int length = static_cast<int>(text.size());
  std::string compressed(deflateBound(nullptr, text.size()) + 1024, '\0');
  int compressed_length = 0;

  bench::Compare(
      "GzipOutputStream vs deflate", length,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          ArrayOutputStream array(&compressed[0], static_cast<int>(compressed.size()));
          GzipOutputStream gzip(&array);
          for (int done = 0; done < length;) {
            void* data;
            int room;
            gzip.Next(&data, &room);
            const int n = std::min(room, length - done);
            memcpy(data, text.data() + done, n);
            gzip.BackUp(room - n);
            done += n;
          }
          gzip.Close();
          compressed_length = static_cast<int>(array.ByteCount());
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          z_stream z = {};
          deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
          z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
          z.avail_in = static_cast<uInt>(text.size());
          z.next_out = reinterpret_cast<Bytef*>(&compressed[0]);
          z.avail_out = static_cast<uInt>(compressed.size());
          deflate(&z, Z_FINISH);
          bench::DoNotOptimize(z.total_out);
          deflateEnd(&z);
        }
      },
      options);

  std::string inflated(text.size(), '\0');
  bench::Compare(
      "GzipInputStream vs inflate", length,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          ArrayInputStream array(compressed.data(), compressed_length);
          GzipInputStream gzip(&array);
          const void* data;
          int n;
          int64_t total = 0;
          while (gzip.Next(&data, &n)) total += n;
          bench::DoNotOptimize(total);
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          z_stream z = {};
          inflateInit2(&z, 15 + 16);
          z.next_in = reinterpret_cast<Bytef*>(&compressed[0]);
          z.avail_in = static_cast<uInt>(compressed_length);
          z.next_out = reinterpret_cast<Bytef*>(&inflated[0]);
          z.avail_out = static_cast<uInt>(inflated.size());
          inflate(&z, Z_FINISH);
          bench::DoNotOptimize(z.total_out);
          inflateEnd(&z);
        }
      },
      options);
}

}  // namespace

int main() {
  const bool smoke = bench::SmokeMode();
  bench::Options options;
  bench::Options long_options;
  long_options.repetitions = 3;
  VarintCases(smoke ? 64 << 10 : 16 << 20, options);
  ArenaCases(smoke ? 100000 : 10000000, options);
  GzipCases(smoke ? 1 << 20 : 64 << 20, long_options);
  return 0;
}
