// util::Status and util::StatusOr on their hot paths: returning OK from a
// function beside returning an int, returning a StatusOr<int64> beside an
// int64, and (alone) copying an error status, which shares its
// representation through an atomic count.
#include <cstdint>

#include "bench/harness.h"
#include "util/task/canonical_errors.h"
#include "util/task/status.h"
#include "util/task/statusor.h"

namespace {

using bench::Compare;
using bench::DoNotOptimize;

// Out of line, so that each call really returns its result.
__attribute__((noinline)) util::Status ReturnStatus(int x) {
  bench::ClobberMemory();
  if (x < 0) return util::InvalidArgumentError("negative");
  return util::Status::OK;
}

__attribute__((noinline)) int ReturnInt(int x) {
  bench::ClobberMemory();
  if (x < 0) return 3;
  return 0;
}

__attribute__((noinline)) util::StatusOr<int64_t> ReturnStatusOr(int x) {
  bench::ClobberMemory();
  if (x < 0) return util::InvalidArgumentError("negative");
  return static_cast<int64_t>(x) * 3;
}

__attribute__((noinline)) int64_t ReturnInt64(int x) {
  bench::ClobberMemory();
  if (x < 0) return -1;
  return static_cast<int64_t>(x) * 3;
}

}  // namespace

int main() {
  Compare("return OK Status vs int", 0,
          [](int64_t n) {
            int failures = 0;
            for (int64_t i = 0; i < n; ++i) {
              if (!ReturnStatus(static_cast<int>(i & 0xFFFF)).ok()) ++failures;
            }
            DoNotOptimize(failures);
          },
          [](int64_t n) {
            int failures = 0;
            for (int64_t i = 0; i < n; ++i) {
              if (ReturnInt(static_cast<int>(i & 0xFFFF)) != 0) ++failures;
            }
            DoNotOptimize(failures);
          });

  Compare("return StatusOr<int64> vs int64", 0,
          [](int64_t n) {
            int64_t sum = 0;
            for (int64_t i = 0; i < n; ++i) {
              util::StatusOr<int64_t> r = ReturnStatusOr(static_cast<int>(i & 0xFFFF));
              if (r.ok()) sum += r.ValueOrDie();
            }
            DoNotOptimize(sum);
          },
          [](int64_t n) {
            int64_t sum = 0;
            for (int64_t i = 0; i < n; ++i) {
              const int64_t r = ReturnInt64(static_cast<int>(i & 0xFFFF));
              if (r >= 0) sum += r;
            }
            DoNotOptimize(sum);
          });

  const util::Status error = util::NotFoundError("missing");
  bench::Report("copy and release an error Status", 0, [&error](int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      util::Status copy = error;
      DoNotOptimize(copy);
    }
  });
  return 0;
}
