#include "util/vorl/densehashtable.h"

#include "base/log_message.h"

namespace hashtable_internal {
namespace {

const char kFile[] = "util/vorl/densehashtable";

}  // namespace

void DenseFatal(int line, const char* text) {
  base_logging::LogMessageFatal(kFile, line).stream() << text;
}

void DenseDistanceOverflows(uint64 distance) {
  base_logging::LogMessageFatal(kFile, 1379).stream()
      << "distance of " << distance << " overflows size_type";
}

void DenseDeletedKeyUnset(const char* caller) {
  base_logging::LogMessageFatal(kFile, 575).stream()
      << caller << " is dangerous if set_deleted_key() wasn't"
      << " called first.  See the comment for set_deleted_key().";
}

void DenseReallocFailed(uint64 n, const void* ptr) {
  base_logging::LogMessageFatal(kFile, 1771).stream()
      << "Check failed: retval != NULL " << "failed to reallocate " << n
      << "elements for ptr " << ptr;
}

void DenseAllocationFailed(uint64 n, uint64 bucket_size) {
  base_logging::LogMessageFatal(kFile, 771).stream()
      << "failed to allocate " << n << " buckets of " << bucket_size
      << " bytes";
}

}  // namespace hashtable_internal
