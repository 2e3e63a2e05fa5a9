#include "util/priority/priority.h"

#include <string.h>

#include "base/logging.h"
#include "util/priority/priority_names.h"

namespace util {


bool String2Priority(const char* name, Priority* priority) {
  for (const PriorityName& row : priority_names) {
    if (strcmp(row.name, name) == 0) {
      *priority = static_cast<Priority>(row.value);
      return true;
    }
  }
  return false;
}

base::RequestPriority Priority2RequestPriority(Priority priority) {
  switch (priority) {
    case besteffort:
      return base::RequestPriority(0, true);
    case expedited:
      return base::RequestPriority(2, true);
    case assured:
      return base::RequestPriority(4, true);
  }
  LOG(FATAL) << "Unmapped priority : " << static_cast<int>(priority);
}

Priority RequestPriority2Priority(base::RequestPriority request_priority) {
  switch (request_priority.request_class()) {
    case 0:
      return besteffort;
    case 2:
      return expedited;
    case 4:
    case 6:
      return assured;
  }
  LOG(FATAL) << "Unmapped request class : " << request_priority.request_class();
}

}  // namespace util
