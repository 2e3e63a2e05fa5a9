// Host linkage hooks: exported C functions through which the program that
// hosts the library announces its language runtime. The library's own
// definitions are weak and answer false; a definition of the same name
// earlier in the process's symbol search order takes their place.
//
//   if (PythonLauncherLinkage()) ...   // an embedded interpreter launcher
//
// Any thread.
#ifndef STATS_RAVLIN_UTIL_HOST_LINKAGE_H_
#define STATS_RAVLIN_UTIL_HOST_LINKAGE_H_

extern "C" bool PythonLauncherLinkage();

#endif  // STATS_RAVLIN_UTIL_HOST_LINKAGE_H_
