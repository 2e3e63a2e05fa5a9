// What log lines cost.
//
// Dropped lines (minloglevel): the message's buffer and the encoding of
// its values, nothing else; the baseline is the allocation of a buffer of
// the same size, which every message makes.
//
// Written lines: LOG(INFO) of a string, an int and a double into a
// buffered log file, beside snprintf + fwrite of the same line (prefix
// included, local time computed once per second) into a stdio file. The
// bench keeps its user (start-up would switch root to "nobody", who may
// not write the scratch directory), and checks afterwards that the lines
// reached the log file.
//
// An off VLOG beside a load and compare of a global; zq_memeq beside
// memcmp on strings of 8 to 79 bytes.
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/current_time.h"
#include "base/init_tavrel.h"
#include "base/log_files.h"
#include "base/logging.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"
#include "base/zq_memeq.h"
#include "bench/harness.h"

DECLARE_int32(minloglevel);

namespace {

int volatile_level = 0;

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "logging_bench: %s: %s\n", what.c_str(), strerror(errno));
  exit(1);
}

// The bytes of the INFO log files in dir that hold text.
size_t InfoBytesHolding(const std::string& dir, const std::string& text) {
  size_t total = 0;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) Fail("cannot list " + dir);
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.find(".INFO.") == std::string::npos) continue;
    FILE* f = fopen((dir + "/" + name).c_str(), "r");
    if (f == nullptr) Fail("cannot read " + name);
    std::string contents;
    char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) contents.append(buf, n);
    fclose(f);
    if (contents.find(text) != std::string::npos) total += contents.size();
  }
  closedir(d);
  return total;
}

void RemoveDirectory(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

// The line a LOG statement at this position writes, made with snprintf.
class PlainLineWriter {
 public:
  explicit PlainLineWriter(FILE* file) : file_(file) {}

  void Write(const char* text, int64_t i, double x) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != second_) {
      second_ = now.tv_sec;
      localtime_r(&second_, &tm_);
    }
    char line[256];
    const int n = snprintf(line, sizeof line,
                           "I%02d%02d %02d:%02d:%02d.%06ld %7u logging_bench.cc:%d] %s %lld %g\n",
                           tm_.tm_mon + 1, tm_.tm_mday, tm_.tm_hour, tm_.tm_min, tm_.tm_sec,
                           now.tv_nsec / 1000, static_cast<unsigned>(GetCachedTID()), __LINE__,
                           text, static_cast<long long>(i), x);
    fwrite(line, 1, static_cast<size_t>(n), file_);
  }

 private:
  FILE* file_;
  time_t second_ = 0;
  struct tm tm_ = {};
};

}  // namespace

int main(int argc, char** argv) {
  // Log files in a scratch directory, INFO lines buffered, nothing on
  // stderr below ERROR.
  char dir_template[] = "/tmp/logging_bench.XXXXXX";
  if (mkdtemp(dir_template) == nullptr) Fail("cannot make a scratch directory");
  const std::string dir = dir_template;
  std::vector<std::string> args = {argc > 0 ? argv[0] : "logging_bench", "--silent_init",
                                   "--uid=", "--log_dir=" + dir, "--max_log_size=256"};
  std::vector<char*> start_args;
  for (std::string& a : args) start_args.push_back(a.data());
  start_args.push_back(nullptr);
  int start_argc = static_cast<int>(args.size());
  char** start_argv = start_args.data();
  InitTavrel("", &start_argc, &start_argv, true);

  const std::string name = "queue";

  // The clock calibrates itself over its first calls; measure after that.
  FLAGS_minloglevel = base_logging::ERROR;
  const int64 start = base::GetCurrentTimeNanos();
  while (base::GetCurrentTimeNanos() - start < 500000000) {
    LOG(INFO) << "warming up";
  }

  bench::Compare(
      "LOG(INFO) dropped, literal and 2 ints", 0,
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          LOG(INFO) << "item " << i << " of " << n;
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = malloc(30 * 1024);
          bench::DoNotOptimize(p);
          free(p);
        }
      });

  bench::Compare(
      "LOG(INFO) dropped, with a std::string", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          LOG(INFO) << "item " << i << " in " << name << " at " << 0.5;
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = malloc(30 * 1024);
          bench::DoNotOptimize(p);
          free(p);
        }
      });

  FLAGS_minloglevel = base_logging::INFO;
  FILE* plain = fopen((dir + "/plain").c_str(), "w");
  if (plain == nullptr) Fail("cannot open " + dir + "/plain");
  PlainLineWriter writer(plain);
  bench::Compare(
      "LOG(INFO) of a string, an int and a double to the log file", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          LOG(INFO) << name << " " << i << " " << 0.25;
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) writer.Write(name.c_str(), i, 0.25);
      });
  if (fclose(plain) != 0) Fail("cannot write " + dir + "/plain");
  FlushLogFiles(base_logging::INFO);
  // The case measured written lines only if they are in the log file.
  if (InfoBytesHolding(dir, name + " 0 0.25") == 0) {
    errno = 0;
    Fail("no INFO log file in " + dir + " holds the lines logged");
  }

  bench::Compare(
      "VLOG(3) off", 0,
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          VLOG(3) << "verbose " << i;
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          if (__atomic_load_n(&volatile_level, __ATOMIC_ACQUIRE) >= 3) abort();
          bench::ClobberMemory();
        }
      });

  // Lengths 8 to 79 in turn. Equal strings make both compare every byte;
  // the mixed case also has strings that differ in their first, middle or
  // last byte, as lookups meet them.
  std::string a(96, 'x');
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>('a' + i * 7 % 26);
  const std::string equal = a;
  std::vector<std::string> others(288, a);
  for (size_t k = 0; k < others.size(); ++k) {
    const size_t length = 8 + k % 72;
    const size_t kind = k / 72;  // equal, first, middle, last
    if (kind == 1) others[k][1] ^= 1;
    if (kind == 2) others[k][1 + length / 2] ^= 1;
    if (kind == 3) others[k][length] ^= 1;
  }
  bench::Compare(
      "zq_memeq of equal strings, 8 to 79 bytes", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const size_t length = 8 + static_cast<size_t>(i % 72);
          bench::DoNotOptimize(tavrel_internal::zq_memeq(a.data() + 1, equal.data() + 1, length));
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const size_t length = 8 + static_cast<size_t>(i % 72);
          bench::DoNotOptimize(memcmp(a.data() + 1, equal.data() + 1, length) == 0);
          bench::ClobberMemory();
        }
      });
  bench::Compare(
      "zq_memeq, equal and differing at either end or the middle, 8 to 79 bytes", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const size_t k = static_cast<size_t>(i % 288);
          bench::DoNotOptimize(
              tavrel_internal::zq_memeq(a.data() + 1, others[k].data() + 1, 8 + k % 72));
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const size_t k = static_cast<size_t>(i % 288);
          bench::DoNotOptimize(memcmp(a.data() + 1, others[k].data() + 1, 8 + k % 72) == 0);
          bench::ClobberMemory();
        }
      });

  RemoveDirectory(dir);
  return 0;
}
