// util::error::Code: the canonical error codes, the small fixed vocabulary
// into which every error space translates its own codes so that callers
// can test for, say, NOT_FOUND whatever subsystem produced the error.
//
// The numbers are a wire format (they travel inside saved statuses) and
// never change. 17 to 19 have no value; value 20 exists so that every
// switch over the enum keeps a default branch. Pure functions; any thread.
#ifndef UTIL_TASK_CODES_H_
#define UTIL_TASK_CODES_H_

#include <string>

namespace util {
namespace error {

enum Code : int {
  OK = 0,
  CANCELLED = 1,
  UNKNOWN = 2,
  INVALID_ARGUMENT = 3,
  DEADLINE_EXCEEDED = 4,
  NOT_FOUND = 5,
  ALREADY_EXISTS = 6,
  PERMISSION_DENIED = 7,
  UNAUTHENTICATED = 16,
  RESOURCE_EXHAUSTED = 8,
  FAILED_PRECONDITION = 9,
  ABORTED = 10,
  OUT_OF_RANGE = 11,
  UNIMPLEMENTED = 12,
  INTERNAL = 13,
  UNAVAILABLE = 14,
  DATA_LOSS = 15,
  DO_NOT_USE_RESERVED_FOR_FUTURE_EXPANSION_USE_DEFAULT_IN_SWITCH_INSTEAD_ = 20,
};

constexpr Code Code_MIN = OK;
constexpr Code Code_MAX =
    DO_NOT_USE_RESERVED_FOR_FUTURE_EXPANSION_USE_DEFAULT_IN_SWITCH_INSTEAD_;
constexpr int Code_ARRAYSIZE = Code_MAX + 1;

// True for 0 to 16 and for 20.
constexpr bool Code_IsValid(int value) {
  return (value >= 0 && value <= 16) || value == 20;
}

// The name of 0 to 16 ("NOT_FOUND"); "UNKNOWN" for every other value,
// 20 and negative values included.
std::string CodeEnumToString(Code code);

}  // namespace error
}  // namespace util

#endif  // UTIL_TASK_CODES_H_
