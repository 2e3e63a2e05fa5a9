#include "util/task/codes.h"

namespace util {
namespace error {

std::string CodeEnumToString(Code code) {
  // Indexed by number; 16 sits after DATA_LOSS here, unlike in the enum.
  static const char* const kNames[] = {
      "OK",        "CANCELLED",         "UNKNOWN",
      "INVALID_ARGUMENT", "DEADLINE_EXCEEDED", "NOT_FOUND",
      "ALREADY_EXISTS",   "PERMISSION_DENIED", "RESOURCE_EXHAUSTED",
      "FAILED_PRECONDITION", "ABORTED",     "OUT_OF_RANGE",
      "UNIMPLEMENTED",    "INTERNAL",          "UNAVAILABLE",
      "DATA_LOSS",        "UNAUTHENTICATED",
  };
  const int value = static_cast<int>(code);
  if (value >= 0 && value <= 16) return kNames[value];
  return "UNKNOWN";
}

}  // namespace error
}  // namespace util
