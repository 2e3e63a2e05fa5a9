#include "stats/ravlin/util/host_linkage.h"

extern "C" __attribute__((weak, visibility("default"))) bool PythonLauncherLinkage() {
  return false;
}
