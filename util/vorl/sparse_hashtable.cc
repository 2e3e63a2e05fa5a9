#include "util/vorl/sparse_hashtable.h"

#include "base/logger.h"
#include "base/log_message.h"
#include "base/stack_dump.h"

namespace hashtable_internal {
namespace {

const char kFile[] = "util/vorl/sparse_hashtable";

}  // namespace

void SparseFatal(int line, const char* text) {
  base_logging::LogMessageFatal(kFile, line).stream() << text;
}

void SparseDeletedKeyUnset(const char* caller) {
  base_logging::LogMessageFatal(kFile, 561).stream()
      << caller << " is dangerous if set_deleted_key() wasn't"
      << " called first.  See the comment for set_deleted_key().";
}

void SparseLogResizing(uint64 from, uint64 to) {
  base_logging::LogMessage(kFile, 716).stream()
      << "Resizing sparse_hashtable from " << from << " buckets to " << to
      << " buckets. Stack trace\n"
      << CurrentStackTrace();
  FlushLogFiles(base_logging::INFO);
}

void SparseLogDoneResizing(uint64 to) {
  base_logging::LogMessage(kFile, 728).stream() << "Done resizing to " << to << " buckets";
  FlushLogFiles(base_logging::INFO);
}

void SparseLogShrinking(uint64 from, uint64 to) {
  base_logging::LogMessage(kFile, 646).stream()
      << "Shrinking sparse_hashtable from " << from << " to " << to << " buckets. Stack\n"
      << CurrentStackTrace();
  FlushLogFiles(base_logging::INFO);
}

}  // namespace hashtable_internal
