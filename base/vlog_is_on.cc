#include "base/vlog_is_on.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/raw_logging.h"
#include "base/safe_fnmatch.h"
#include "base/spinlock.h"
#include "base/tavrel_initializer.h"
#include "base/time/time.h"

DEFINE_int32(v, 0,
             "Show all VLOG(m) messages for m <= this. Overridable by "
             "--vmodule.");
DEFINE_uint64(vlog_burst, 0,
              "VLOG only when the milliseconds of the current Unix time "
              "AND this value equal this value; 0 always logs.");
DEFINE_string(vmodule, "",
              "per-module verbose level. Argument is a comma-separated list "
              "of <module name>=<log level>. <module name> is a glob pattern, "
              "matched against the filename base (that is, name ignoring .cc/"
              ".h./-inl.h), or against the path without extension when it "
              "contains '/'. <log level> overrides any value given by --v.");

namespace base {
namespace internal {

Atomic32 vlog_epoch = 1;

}  // namespace internal
}  // namespace base

namespace {

using base::internal::kVLogUseFlag;

// One pattern of the list. Records are never removed or freed, so readers
// walk the list without a lock.
struct VModuleInfo {
  std::string module_pattern;
  AtomicWord vlog_level;  // acquire loads, release stores
  VModuleInfo* next;      // fixed once published
};

// The newest record first; published with release stores.
AtomicWord vmodule_list = 0;
// Serialises the writers of the list.
SpinLock vmodule_lock(base::LINKER_INITIALIZED);

VModuleInfo* ListHead() {
  return reinterpret_cast<VModuleInfo*>(base::subtle::Acquire_Load(&vmodule_list));
}

int LoadLevel(const VModuleInfo* info) {
  return static_cast<int>(base::subtle::Acquire_Load(&info->vlog_level));
}

// The range that a site word can hold; kVLogUseFlag itself is reserved.
int ClampToSite(int level) { return std::clamp(level, kVLogUseFlag + 1, 32767); }

void VLOGInitializer() { OnVModuleChange("vmodule", FLAGS_vmodule); }

const bool vmodule_validator_registered =
    RegisterFlagValidator(&FLAGS_vmodule, &OnVModuleChange);

}  // namespace

REGISTER_MODULE_INITIALIZER(logging, VLOGInitializer());

namespace base {
namespace internal {

int InitVLOG(int* site, const char* file) {
  const int saved_errno = errno;
  const char* base = strrchr(file, '/');
  base = base != nullptr ? base + 1 : file;
  const char* dot = strchr(base, '.');
  size_t module_length = dot != nullptr ? static_cast<size_t>(dot - base) : strlen(base);
  if (module_length >= 4 && memcmp(base + module_length - 4, "-inl", 4) == 0) {
    module_length -= 4;
  }
  // Patterns with '/' see the path up to the end of the module name.
  const size_t path_length = static_cast<size_t>(base - file) + module_length;

  const int epoch = GlobalEpoch();
  const int old_word = base::subtle::Acquire_Load(site);
  int level = kVLogUseFlag;
  for (const VModuleInfo* info = ListHead(); info != nullptr; info = info->next) {
    const std::string& pattern = info->module_pattern;
    const bool matches =
        pattern.find('/') != std::string::npos
            ? SafeFNMatch_(pattern.data(), pattern.size(), file, path_length)
            : SafeFNMatch_(pattern.data(), pattern.size(), base, module_length);
    if (matches) {
      level = ClampToSite(LoadLevel(info));
      break;
    }
  }
  // Another thread may have resolved the site meanwhile; its word stays.
  base::subtle::Release_CompareAndSwap(site, old_word, Site(level, epoch));
  errno = saved_errno;
  return level;
}

bool VLogBurstAllows() {
  const uint64 burst = FLAGS_vlog_burst;
  const uint64 millis = static_cast<uint64>(base::ToUnixMillis(base::Now()));
  return (millis & burst) == burst;
}

}  // namespace internal
}  // namespace base

int SetVLOGLevel(const char* module_pattern, int level) {
  int result = FLAGS_v;
  bool found = false;
  const size_t pattern_length = strlen(module_pattern);
  {
    SpinLockHolder l(&vmodule_lock);
    for (VModuleInfo* info = ListHead(); info != nullptr; info = info->next) {
      if (info->module_pattern == module_pattern) {
        if (!found) {
          result = LoadLevel(info);
          found = true;
        }
        base::subtle::Release_Store(&info->vlog_level, level);
      } else if (!found && SafeFNMatch_(info->module_pattern.data(), info->module_pattern.size(),
                                        module_pattern, pattern_length)) {
        result = LoadLevel(info);
        found = true;
      }
    }
    if (!found) {
      VModuleInfo* info = new VModuleInfo;
      info->module_pattern = module_pattern;
      info->vlog_level = level;
      info->next = ListHead();
      base::subtle::Release_Store(&vmodule_list, reinterpret_cast<AtomicWord>(info));
    }
    base::subtle::Barrier_AtomicIncrement(&base::internal::vlog_epoch, 1);
    if (VLOG_IS_ON(1)) {
      RAW_LOG(INFO, "Set VLOG level for \"%s\" to %d", module_pattern, level);
    }
  }
  return result;
}

bool OnVModuleChange(const char*, const std::string& value) {
  const char* position = value.c_str();
  while (true) {
    const char* equals = strchr(position, '=');
    if (equals == nullptr) break;
    const std::string pattern(position, static_cast<size_t>(equals - position));
    int level;
    if (sscanf(equals, "=%d", &level) == 1) SetVLOGLevel(pattern.c_str(), level);
    const char* comma = strchr(equals, ',');
    if (comma == nullptr) break;
    position = comma + 1;
  }
  return true;
}
