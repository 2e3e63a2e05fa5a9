// Host linkage hooks: exported C functions through which the program that
// hosts the library announces its language runtime. They choose a few
// stats-context defaults (stats/ravlin/common/ravlin_flags.cc) and the
// stack sizes of some threads.
//
//   if (PythonLauncherLinkage()) ...   // an embedded interpreter launcher
//
// The library's own definitions are weak and exported: a definition of the
// same name earlier in the process's symbol search order (the executable,
// or a library loaded before this one) takes their place, also for the
// calls made inside the library. RavlinJniLinkage is the exception: the
// library's JNI natives define it (stats/ravlin/jni), strongly, as true.
//
// Any thread.
#ifndef STATS_RAVLIN_UTIL_HOST_LINKAGE_H_
#define STATS_RAVLIN_UTIL_HOST_LINKAGE_H_

extern "C" {

// A Java launcher that sets up the stats context itself. False here.
bool JavaLauncherLinkage();
// An embedded interpreter launcher. False here.
bool PythonLauncherLinkage();
// PythonLauncherLinkage(), or the running executable's path contains
// "python".
bool RavlinPythonLinkage();
// A host that accounts CPU usage itself. False here.
bool RavlinGoLinkage();
// The stats context is reached through its JNI natives. True in this
// library.
bool RavlinJniLinkage();

}  // extern "C"

namespace stats_ravlin {
namespace util {
namespace internal {

// Whether the target of the symbolic link at link_path (at most 4096
// bytes) contains "python"; false when it cannot be read.
// RavlinPythonLinkage asks this of /proc/self/exe.
bool LinkTargetNamesPython(const char* link_path);

}  // namespace internal
}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_HOST_LINKAGE_H_
