#include "vosk/voskletlib/resset.h"

#include <stdio.h>

namespace vosk {
namespace vosklet {

bool ResSet::AppendTaskSet(const std::string& path) {
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  int value;
  while (fscanf(f, "%d\n", &value) == 1) members_.insert(value);
  fclose(f);
  return true;
}

}  // namespace vosklet
}  // namespace vosk
