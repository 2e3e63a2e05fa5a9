// Verbose logging: VLOG(n) writes an INFO line marked verbose when verbose
// level n is switched on for the calling file.
//
//   VLOG(2) << "retrying " << name;
//   if (VLOG_IS_ON(3)) DumpState();
//
// The level of a file is the flag v, unless a pattern of the flag vmodule
// (--vmodule=server=2,net/*=1) or of SetVLOGLevel matches its module
// name: the base name without extension and without a "-inl" suffix, or,
// for a pattern containing '/', the path up to the end of that name.
//
// Each statement owns a static site word that caches the level resolved
// for its file together with the epoch of the pattern list it was resolved
// against; any pattern change starts a new epoch. A statement that is off
// costs two loads and a comparison (and a read of v). Thread-safe; VLOG
// never changes errno.
#ifndef BASE_VLOG_IS_ON_H_
#define BASE_VLOG_IS_ON_H_

#include <string>

#include "base/atomicops.h"
#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "base/log_message.h"
#include "base/macros.h"

DECLARE_int32(v);
DECLARE_uint64(vlog_burst);

namespace base {
namespace internal {

// The level that means "no pattern matched: the flag v applies".
constexpr int kVLogUseFlag = -32768;
// The initial value of a site word: no pattern matched, epoch 0, so that the
// first use resolves (the global epoch starts at 1).
constexpr int kVLogSiteUnresolved = static_cast<int>(0x80000000u);

// Bumped by every pattern change; sites keep its low 16 bits.
extern Atomic32 vlog_epoch;

// A site word: the level in the high 16 bits, the epoch in the low 16.
inline int Site(int level, int epoch) {
  return static_cast<int>((static_cast<uint32>(level) << 16) |
                          (static_cast<uint32>(epoch) & 0xFFFF));
}
inline int SiteLevel(int word) { return word >> 16; }
inline int SiteEpoch(int word) { return word & 0xFFFF; }
inline int GlobalEpoch() { return base::subtle::Acquire_Load(&vlog_epoch) & 0xFFFF; }

// Resolves and stores the site's level for file; returns it.
int InitVLOG(int* site, const char* file);

// Whether vlog_burst lets a verbose line out now.
bool VLogBurstAllows();

// Whether a VLOG statement of verbose_level in file logs now.
inline bool VLogEnabled(int* site, int verbose_level, const char* file) {
  const int word = base::subtle::Acquire_Load(site);
  int level = SiteEpoch(word) == GlobalEpoch() ? SiteLevel(word) : InitVLOG(site, file);
  if (level == kVLogUseFlag) level = FLAGS_v;
  if (PREDICT_TRUE(level < verbose_level)) return false;
  return FLAGS_vlog_burst == 0 || VLogBurstAllows();
}

}  // namespace internal
}  // namespace base

// Sets the level of the files that module_pattern matches and returns the
// level they had (the flag v when no pattern matched it). Cached sites see
// the change at once.
int SetVLOGLevel(const char* module_pattern, int level);

// Applies a vmodule value: comma-separated pattern=level entries; entries
// without a number are skipped. Always true. The validator of the flag
// vmodule, so every change of the flag is applied.
bool OnVModuleChange(const char* flag_name, const std::string& value);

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
