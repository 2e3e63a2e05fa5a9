#include "util/vorl/hashtable_common.h"

#include "base/log_message.h"

namespace hashtable_internal {

void MinBucketsOverflows(uint64 size, uint64 initial, uint64 num_elts,
                         float enlarge) {
  base_logging::LogMessageFatal("util/vorl/hashtable_common", 179).stream()
      << "min_buckets: doubling of " << size << " overflows size_type. "
      << " initial=" << initial << " num_elts=" << num_elts
      << " enlarge=" << enlarge;
}

}  // namespace hashtable_internal
