// A host program over the shim library. Built twice: with its own
// JavaLauncherLinkage (HOST_IS_JAVA_LAUNCHER), which must win for the
// library's calls too, and without, where the library's weak definition
// answers. Exits 0 when the library saw what it should.
#include <stdio.h>

extern "C" void HostLinkageDefaults(bool* java_launcher, bool* cpu_accounting,
                                    int* hybrid_threshold);

#ifdef HOST_IS_JAVA_LAUNCHER
extern "C" __attribute__((visibility("default"))) bool JavaLauncherLinkage() { return true; }
constexpr bool kJavaLauncher = true;
#else
constexpr bool kJavaLauncher = false;
#endif

int main() {
  bool java_launcher = !kJavaLauncher;
  bool cpu_accounting = kJavaLauncher;
  int hybrid_threshold = 0;
  HostLinkageDefaults(&java_launcher, &cpu_accounting, &hybrid_threshold);
  printf("JavaLauncherLinkage %d, ravlin_cpu_accounting_enabled %d, "
         "ravlin_tagging_hybrid_threshold %d\n",
         java_launcher, cpu_accounting, hybrid_threshold);
  // A Java launcher turns CPU accounting off by default; the library is
  // JNI-hosted either way.
  const bool ok = java_launcher == kJavaLauncher && cpu_accounting == !kJavaLauncher &&
                  hybrid_threshold == -1;
  return ok ? 0 : 1;
}
