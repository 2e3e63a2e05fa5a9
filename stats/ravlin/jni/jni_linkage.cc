// The JNI natives' own host hook: the stats context is reached from Java.
// Strong, unlike the other hooks of stats/ravlin/util/host_linkage.h, so
// that the defaults computed from it are those of a Java-hosted library.
#include "stats/ravlin/util/host_linkage.h"

extern "C" __attribute__((visibility("default"))) bool RavlinJniLinkage() { return true; }
