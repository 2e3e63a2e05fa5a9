#include "util/vorl/lockfree_hashmap.h"

#include <stdlib.h>

#include <new>

namespace vorl {
namespace lockfree_hashmap_internal {

Array* AllocateArray(size_t max_size) {
  CHECK_GE(max_size, 1);
  CHECK_EQ((max_size - 1) & max_size, 0);
  void* block = malloc(sizeof(Array) + max_size * sizeof(std::atomic<Node*>));
  CHECK(block != nullptr) << "cannot allocate " << max_size << " buckets";
  Array* const array = static_cast<Array*>(block);
  array->size = max_size;
  array->mask = max_size - 1;
  for (size_t i = 0; i < max_size; ++i) {
    ::new (static_cast<void*>(&array->bucket(i))) std::atomic<Node*>(nullptr);
  }
  return array;
}

void ReleaseArray(Array* array) { free(array); }

}  // namespace lockfree_hashmap_internal
}  // namespace vorl
