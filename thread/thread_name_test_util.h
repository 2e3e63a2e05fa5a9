// Test support of the thread directory: whether a thread of this process
// carries a kernel name with a given prefix.
#ifndef THREAD_THREAD_NAME_TEST_UTIL_H_
#define THREAD_THREAD_NAME_TEST_UTIL_H_

#include <dirent.h>

#include <fstream>
#include <string>

namespace thread_testing {

// True when the kernel name of some thread of this process starts with
// prefix.
inline bool ProcessHasThreadNamed(const std::string& prefix) {
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind(prefix, 0) == 0) found = true;
  }
  closedir(d);
  return found;
}

}  // namespace thread_testing

#endif  // THREAD_THREAD_NAME_TEST_UTIL_H_
