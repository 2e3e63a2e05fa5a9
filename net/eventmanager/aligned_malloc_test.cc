#include "net/eventmanager/aligned_malloc.h"

#include <stdint.h>

#include "testing/test.h"

TEST_CASE("aligned_malloc returns memory at the asked alignment") {
  const int alignments[] = {1, 4, 8, 16, 64, 4096};
  for (int alignment : alignments) {
    CAPTURE(alignment);
    void* p = aligned_malloc(100, alignment);
    REQUIRE(p != nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    aligned_free(p);
  }
}

TEST_CASE("aligned_malloc refuses an alignment that is not a power of two") {
  EXPECT(aligned_malloc(100, 48) == nullptr);
}
