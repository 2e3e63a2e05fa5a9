// A test-only shared library standing in for libquarrow: the stats
// context's flags with their hook-computed defaults, and one entry point
// that reports them as the library sees them.
#include "stats/ravlin/common/ravlin_flags.h"
#include "stats/ravlin/util/host_linkage.h"

extern "C" __attribute__((visibility("default"))) void HostLinkageDefaults(
    bool* java_launcher, bool* cpu_accounting, int* hybrid_threshold) {
  *java_launcher = JavaLauncherLinkage();
  // Nothing parses a command line here: the values are the defaults.
  *cpu_accounting = FLAGS_ravlin_cpu_accounting_enabled;
  *hybrid_threshold = FLAGS_ravlin_tagging_hybrid_threshold;
}
