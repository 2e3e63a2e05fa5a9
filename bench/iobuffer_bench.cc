// The I/O buffer's hot paths beside the flat-memory code they replace, all
// on buffers built the ordinary way (1024, 16, 0): bulk appends against
// memcpy into one array, small appends against std::string, line reading
// against a memchr scan, sharing copies against memcpy, and a socket pump
// through ReadFD/WriteFD against a read/write loop with 64 KiB buffers.
//
// Full sizes are 1 GiB of appends and 64 MiB of lines; smoke mode
// (tools/bench.sh --smoke) uses small ones.
//
//   iobuffer_bench ReadLine    only the cases whose name contains the word
#include <malloc.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/harness.h"
#include "iobuffer/databuffer.h"
#include "iobuffer/iobuffer.h"

namespace {

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + 7);
  return s;
}

// Lines of 79 letters and a LF.
std::string Lines(size_t total) {
  std::string s;
  s.reserve(total);
  for (size_t i = 0; s.size() + 80 <= total; ++i) {
    s.append(79, static_cast<char>('a' + i % 26));
    s.push_back('\n');
  }
  return s;
}

// Moves total bytes from a producer thread, through pump, to a consumer
// thread: pump(in, out) reads from in and writes to out until in ends.
void RunPump(int64_t total, const std::function<void(int in, int out)>& pump) {
  int in[2], out[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, in) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, out) != 0) {
    abort();
  }
  std::thread producer([&] {
    static char chunk[65536];
    for (int64_t left = total; left > 0;) {
      const ssize_t n = write(in[0], chunk, static_cast<size_t>(std::min<int64_t>(left, sizeof chunk)));
      if (n <= 0) abort();
      left -= n;
    }
    close(in[0]);
  });
  std::thread consumer([&] {
    static char chunk[65536];
    int64_t got = 0;
    for (ssize_t n; (n = read(out[1], chunk, sizeof chunk)) > 0;) got += n;
    if (got != total) abort();
  });
  pump(in[1], out[0]);
  close(out[0]);
  producer.join();
  consumer.join();
  close(in[1]);
  close(out[1]);
}

}  // namespace

// Each case runs when no filter is given or its name contains the filter.
int main(int argc, char** argv) {
  const bool smoke = bench::SmokeMode();
  const char* only = argc > 1 ? argv[1] : nullptr;
  bench::Options options;
  // Freed memory stays with the allocator: giving it back to the kernel and
  // faulting it in again (slow on virtual machines) would dominate both
  // sides of the allocating cases.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const auto wanted = [only](const char* name) {
    return only == nullptr || strstr(name, only) != nullptr;
  };

  // 100-byte appends, 64 KiB of them, into a fresh buffer or string (below
  // the size where the C library maps memory for the string).
  const std::string piece100 = Bytes(100);
  const int kSmallAppends = 655;
  if (wanted("append 100 bytes")) {
    bench::Compare(
        "append 100 bytes x 655 vs std::string", 100 * kSmallAppends,
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            IOBuffer buffer(1024, 16, 0);
            for (int k = 0; k < kSmallAppends; ++k) buffer.WriteString(piece100);
            bench::DoNotOptimize(buffer.Length());
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            std::string s;
            for (int k = 0; k < kSmallAppends; ++k) s.append(piece100);
            bench::DoNotOptimize(s.size());
          }
        },
        options);
  }

  // ReadLine over 64 MiB of 80-byte lines. The source's blocks are shared
  // into a fresh buffer each time (counted in), which the reads release.
  if (wanted("ReadLine")) {
    const std::string lines = Lines(smoke ? (1 << 20) : (64 << 20));
    IOBuffer source(1024, 16, 0);
    source.WriteString(lines);
    bench::Compare(
        "ReadLine 80-byte lines vs memchr scan", static_cast<int64_t>(lines.size()),
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            IOBuffer in(1024, 16, 0);
            in.AppendIOBufferNonDestructive(source);
            int64_t sum = 0;
            for (StringPiece line = in.ReadLine(); line.data() != nullptr; line = in.ReadLine()) {
              sum += line.size();
            }
            bench::DoNotOptimize(sum);
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            int64_t sum = 0;
            const char* p = lines.data();
            const char* end = p + lines.size();
            while (const char* lf =
                       static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)))) {
              sum += lf - p;
              p = lf + 1;
            }
            bench::DoNotOptimize(sum);
          }
        },
        options);
  }

  // CopyFrom of 1 MiB shares its 1024 blocks; the copy is released again.
  if (wanted("CopyFrom")) {
    const int64_t mib = 1 << 20;
    const std::string one_mib = Bytes(static_cast<size_t>(mib));
    DataBuffer shared_source(1024, 16, 0);
    shared_source.Append(one_mib.data(), one_mib.size());
    std::unique_ptr<char[]> target(new char[mib]);
    DataBuffer copy(1024, 16, 0);
    bench::Compare(
        "CopyFrom 1 MiB (shared) vs memcpy", mib,
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            DataPosition pos(&shared_source);
            copy.CopyFrom(&pos, mib);
            bench::DoNotOptimize(copy.Length());
            copy.Clear();
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            memcpy(target.get(), one_mib.data(), static_cast<size_t>(mib));
            bench::ClobberMemory();
          }
        },
        options);
  }

  // A socket pump between two socket pairs.
  const int64_t pumped = smoke ? (4 << 20) : (256 << 20);
  const auto read_write_loop = [&](int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      RunPump(pumped, [](int in, int out) {
        static char buffer[65536];
        for (ssize_t got; (got = read(in, buffer, sizeof buffer)) > 0;) {
          for (ssize_t at = 0; at < got;) {
            const ssize_t put = write(out, buffer + at, static_cast<size_t>(got - at));
            if (put <= 0) abort();
            at += put;
          }
        }
      });
    }
  };
  const auto iobuffer_pump = [&](int block_size) {
    return [&, block_size](int64_t n) {
      for (int64_t i = 0; i < n; ++i) {
        RunPump(pumped, [block_size](int in, int out) {
          IOBuffer buffer(block_size, 16, 0);
          while (buffer.ReadFD(in, 65536) > 0) {
            while (!buffer.IsEmpty()) {
              if (buffer.WriteFD(out, buffer.Length()) <= 0) abort();
            }
          }
        });
      }
    };
  };
  if (wanted("socket pump")) {
    bench::Compare("socket pump ReadFD/WriteFD vs read/write 64 KiB", pumped, iobuffer_pump(1024),
                   read_write_loop, options);
    // The same with 16 KiB blocks, for comparison: a read then fills up to
    // four of them.
    bench::Compare("socket pump, 16 KiB blocks", pumped, iobuffer_pump(16384), read_write_loop,
                   options);
  }

  // 1 GiB in 4 KiB pieces; last, as it leaves the allocator with much
  // released memory.
  if (wanted("append 4 KiB")) {
    const int64_t bulk = smoke ? (16 << 20) : (int64_t{1} << 30);
    const std::string piece4k = Bytes(4096);
    std::unique_ptr<char[]> flat(new char[bulk]);
    memset(flat.get(), 0, static_cast<size_t>(bulk));
    bench::Compare(
        "append 4 KiB pieces vs memcpy to one array", bulk,
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            IOBuffer buffer(1024, 16, 0);
            for (int64_t at = 0; at < bulk; at += 4096) buffer.WriteString(piece4k);
            bench::DoNotOptimize(buffer.Length());
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            for (int64_t at = 0; at < bulk; at += 4096) memcpy(flat.get() + at, piece4k.data(), 4096);
            bench::ClobberMemory();
          }
        },
        options);
  }
  return 0;
}
