#include "util/random/memory_wipe.h"

#include "base/integral_types.h"

namespace random_internal {

void* memory_wipe(void* p, size_t n) {
  volatile uint8* bytes = static_cast<volatile uint8*>(p);
  for (size_t i = 0; i < n; ++i) bytes[i] = 0;
  return p;
}

}  // namespace random_internal
