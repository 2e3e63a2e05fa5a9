#include "base/tight_enum_cast.h"

#include "base/log_message.h"

namespace base {
namespace internal {

void WarnEnumCastError(int value) {
  base_logging::LogMessage(__FILE__, __LINE__, base_logging::FATAL).stream()
      << "enum_cast error for value " << value;
}

}  // namespace internal
}  // namespace base
