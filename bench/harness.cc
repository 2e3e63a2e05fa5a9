#include "bench/harness.h"

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {
namespace {

double NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e9 + ts.tv_nsec;
}

double TimeOnce(const Body& body, int64_t iterations) {
  double start = NowNs();
  body(iterations);
  return NowNs() - start;
}

// Doubles the iteration count until one run lasts the minimum time; the
// runs on the way also warm caches and branch predictors.
int64_t Calibrate(const Body& body, const Options& options) {
  const double target_ns = options.min_repetition_ms * 1e6;
  int64_t n = 1;
  for (;;) {
    double ns = TimeOnce(body, n);
    if (ns >= target_ns) return n;
    if (ns < target_ns / 16) {
      n *= 8;
    } else {
      n = static_cast<int64_t>(n * (target_ns * 1.1 / ns)) + 1;
    }
  }
}

Result Summarize(std::vector<double>& per_op, int64_t iterations) {
  std::sort(per_op.begin(), per_op.end());
  Result r;
  r.iterations = iterations;
  r.median_ns = per_op[per_op.size() / 2];
  r.spread = r.median_ns > 0 ? (per_op.back() - per_op.front()) / r.median_ns : 0;
  return r;
}

std::string Describe(const Result& r, int64_t bytes_per_op) {
  char buf[128];
  if (bytes_per_op > 0) {
    double mbps = bytes_per_op / r.median_ns * 1e9 / 1e6;
    snprintf(buf, sizeof buf, "%10.2f ns/op %9.1f MB/s (spread %4.1f%%)",
             r.median_ns, mbps, r.spread * 100);
  } else {
    snprintf(buf, sizeof buf, "%10.2f ns/op (spread %4.1f%%)", r.median_ns,
             r.spread * 100);
  }
  return buf;
}

// The options a case runs with: its own, or one operation once.
Options Effective(const Options& options) {
  if (!SmokeMode()) return options;
  Options smoke;
  smoke.repetitions = 1;
  smoke.min_repetition_ms = 0;
  return smoke;
}

}  // namespace

bool SmokeMode() {
  static const bool smoke = getenv("QUARROW_BENCH_SMOKE") != nullptr;
  return smoke;
}

void ExpectSame(bool same, const std::string& what) {
  if (same) return;
  fprintf(stderr, "%s: ours and the baseline disagree\n", what.c_str());
  fflush(stdout);
  exit(1);
}

Result Measure(const Body& body, const Options& given) {
  const Options options = Effective(given);
  int64_t n = Calibrate(body, options);
  std::vector<double> per_op;
  for (int i = 0; i < options.repetitions; ++i) {
    per_op.push_back(TimeOnce(body, n) / n);
  }
  return Summarize(per_op, n);
}

double Compare(const std::string& name, int64_t bytes_per_op, const Body& ours,
               const Body& baseline, const Options& given) {
  const Options options = Effective(given);
  int64_t n_ours = Calibrate(ours, options);
  int64_t n_base = Calibrate(baseline, options);
  std::vector<double> ours_ns, base_ns;
  for (int i = 0; i < options.repetitions; ++i) {
    ours_ns.push_back(TimeOnce(ours, n_ours) / n_ours);
    base_ns.push_back(TimeOnce(baseline, n_base) / n_base);
  }
  Result a = Summarize(ours_ns, n_ours);
  Result b = Summarize(base_ns, n_base);
  double ratio = a.median_ns / b.median_ns;
  printf("%-44s ours %s | baseline %s | ratio %.2f\n", name.c_str(),
         Describe(a, bytes_per_op).c_str(), Describe(b, bytes_per_op).c_str(),
         ratio);
  fflush(stdout);
  return ratio;
}

void Report(const std::string& name, int64_t bytes_per_op, const Body& body,
            const Options& options) {
  Result r = Measure(body, options);
  printf("%-44s ours %s\n", name.c_str(), Describe(r, bytes_per_op).c_str());
  fflush(stdout);
}

}  // namespace bench
