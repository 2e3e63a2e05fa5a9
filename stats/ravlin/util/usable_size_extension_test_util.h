// Test support: a MallocExtension that reports the C library's usable
// block sizes, so that the counting allocators count real bytes in tests
// (the process's default extension reports 0). Test code only.
#ifndef STATS_RAVLIN_UTIL_USABLE_SIZE_EXTENSION_TEST_UTIL_H_
#define STATS_RAVLIN_UTIL_USABLE_SIZE_EXTENSION_TEST_UTIL_H_

#include <malloc.h>

#include "base/malloc_extension.h"

namespace stats_ravlin {
namespace util {
namespace testing {

class UsableSizeExtension : public MallocExtension {
 public:
  size_t GetAllocatedSize(const void* p) override {
    return malloc_usable_size(const_cast<void*>(p));
  }
  // Rounds up to the C library's 16-byte steps, with its 8 bytes of
  // overhead.
  size_t GetEstimatedAllocatedSize(size_t size) override {
    return size < 24 ? 24 : ((size + 8 + 15) & ~size_t{15}) - 8;
  }
};

// Registers one for the whole test binary, before any counter measures its
// block: construct it in a namespace-scope object. The previous extension
// comes back at exit.
class RegisterUsableSizeExtension {
 public:
  RegisterUsableSizeExtension() : previous_(MallocExtension::instance()) {
    MallocExtension::Register(&extension_);
  }
  ~RegisterUsableSizeExtension() { MallocExtension::Register(previous_); }

 private:
  MallocExtension* const previous_;
  UsableSizeExtension extension_;
};

}  // namespace testing
}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_USABLE_SIZE_EXTENSION_TEST_UTIL_H_
