#include "util/vorl/sparsetable.h"

#include "base/log_message.h"

namespace hashtable_internal {
namespace {

const char kFile[] = "util/vorl/sparsetable";

}  // namespace

const uint8 bits_in[256] = {
#define B2(n) n, n + 1, n + 1, n + 2
#define B4(n) B2(n), B2(n + 1), B2(n + 1), B2(n + 2)
#define B6(n) B4(n), B4(n + 1), B4(n + 1), B4(n + 2)
    B6(0), B6(1), B6(1), B6(2)
#undef B6
#undef B4
#undef B2
};

void SparseAllocateGroupFailed(uint64 n) {
  base_logging::LogMessageFatal(kFile, 962).stream()
      << "Check failed: retval != NULL " << "failed to allocate " << n << " groups";
}

void SparseReallocFailed(uint64 n, const void* ptr) {
  base_logging::LogMessageFatal(kFile, 1458).stream()
      << "Check failed: retval != NULL " << "failed to reallocate " << n
      << "elements for ptr " << ptr;
}

}  // namespace hashtable_internal
