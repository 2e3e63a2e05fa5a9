// Verbose logging: VLOG(n) writes an INFO line marked verbose when verbose
// level n is switched on for the calling file.
//
//   VLOG(2) << "retrying " << name;
//   if (VLOG_IS_ON(3)) DumpState();
//
// The level is the flag v. Each statement owns a static site word, so that
// per-file levels can be cached there. A statement that is off costs a load
// and a comparison. Thread-safe.
#ifndef BASE_VLOG_IS_ON_H_
#define BASE_VLOG_IS_ON_H_

#include "base/commandlineflags_declare.h"
#include "base/log_message.h"
#include "base/macros.h"

DECLARE_int32(v);

namespace base {
namespace internal {

// The initial value of a site word: nothing resolved yet.
constexpr int kVLogSiteUnresolved = static_cast<int>(0x80000000u);

// Whether a VLOG statement of verbose_level in file logs now.
bool VLogEnabled(int* site, int verbose_level, const char* file);

}  // namespace internal
}  // namespace base

#define VLOG_IS_ON(verbose_level)                                         \
  __extension__({                                                         \
    static int quarrow_vlog_site = ::base::internal::kVLogSiteUnresolved; \
    ::base::internal::VLogEnabled(&quarrow_vlog_site, (verbose_level),    \
                                  __FILE__);                              \
  })

#define VLOG(verbose_level)                                                  \
  !VLOG_IS_ON(verbose_level)                                                 \
      ? (void)0                                                              \
      : LogMessageVoidify() & ::base_logging::LogMessage(__FILE__, __LINE__) \
                                  .SetVerbose(verbose_level)                 \
                                  .stream()

#endif  // BASE_VLOG_IS_ON_H_
