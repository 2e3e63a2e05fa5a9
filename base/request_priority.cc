#include "base/request_priority.h"

#include <ostream>

namespace base {

std::ostream& operator<<(std::ostream& os, RequestPriority priority) {
  switch (priority.request_class()) {
    case 0:
      os << "BEST_EFFORT";
      break;
    case 2:
      os << "TRANSFER";
      break;
    case 4:
      os << "USER_FACING";
      break;
    case 6:
      os << "CONTROL";
      break;
  }
  return os << ":" << (priority.is_critical() ? "critical" : "non-critical");
}

}  // namespace base
