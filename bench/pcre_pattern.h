// A compiled PCRE pattern, for benchmarks that time PCRE as their baseline:
//
//   bench::PcrePattern p("^(a+)$", 0);                       // interpreted
//   bench::PcrePattern j("^(a+)$", PCRE_STUDY_JIT_COMPILE);  // with JIT
//   pcre_exec(p.re, p.extra, text, len, 0, 0, ovector, 30);
//
// A pattern that does not compile ends the benchmark.
#ifndef BENCH_PCRE_PATTERN_H_
#define BENCH_PCRE_PATTERN_H_

#include <pcre.h>
#include <stdio.h>
#include <stdlib.h>

namespace bench {

struct PcrePattern {
  PcrePattern(const char* pattern, int study_options) {
    const char* error;
    int offset;
    re = pcre_compile(pattern, 0, &error, &offset, nullptr);
    if (re == nullptr) {
      fprintf(stderr, "pcre_compile %s: %s\n", pattern, error);
      abort();
    }
    extra = pcre_study(re, study_options, &error);
  }
  ~PcrePattern() {
    pcre_free_study(extra);
    pcre_free(re);
  }
  PcrePattern(const PcrePattern&) = delete;
  PcrePattern& operator=(const PcrePattern&) = delete;

  pcre* re;
  pcre_extra* extra;
};

}  // namespace bench

#endif  // BENCH_PCRE_PATTERN_H_
