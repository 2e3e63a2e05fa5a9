#include "util/task/statusor.h"

#include "base/logging.h"
#include "util/task/canonical_errors.h"

namespace util {
namespace internal {

namespace {

// Logs text at FATAL through an ordinary message, which returns while
// FATAL messages are not fatal, and gives it back as an INTERNAL error.
Status LogAndReturnInternal(const char* text) {
  base_logging::LogMessage(__FILE__, __LINE__, base_logging::FATAL).stream() << text;
  return InternalError(text);
}

}  // namespace

Status StatusOrHelper::HandleInvalidStatusCtorArg() {
  return LogAndReturnInternal("Status::OK is not a valid constructor argument to StatusOr<T>");
}

Status StatusOrHelper::HandleNullObjectCtorArg() {
  return LogAndReturnInternal("NULL is not a valid constructor argument to StatusOr<T*>");
}

void StatusOrHelper::Crash(const Status& status) {
  LOG(FATAL) << "Attempting to fetch value instead of handling error " << status.ToString();
}

}  // namespace internal
}  // namespace util
