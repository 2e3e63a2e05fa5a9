// The canonical constructors and predicates: util::NotFoundError(msg)
// makes a canonical-space status; util::IsNotFound(status) asks whether a
// status of any space translates to that canonical code.
//
//   if (util::IsNotFound(s)) return util::Status::OK;
//
// Pure functions; any thread.
#ifndef UTIL_TASK_CANONICAL_ERRORS_H_
#define UTIL_TASK_CANONICAL_ERRORS_H_

#include "strings/stringpiece.h"
#include "util/task/codes.h"
#include "util/task/status.h"

namespace util {

Status CancelledError(StringPiece msg);
Status UnknownError(StringPiece msg);
Status InvalidArgumentError(StringPiece msg);
Status DeadlineExceededError(StringPiece msg);
Status NotFoundError(StringPiece msg);
Status AlreadyExistsError(StringPiece msg);
Status PermissionDeniedError(StringPiece msg);
Status ResourceExhaustedError(StringPiece msg);
Status FailedPreconditionError(StringPiece msg);
Status AbortedError(StringPiece msg);
Status OutOfRangeError(StringPiece msg);
Status UnimplementedError(StringPiece msg);
Status InternalError(StringPiece msg);
Status UnavailableError(StringPiece msg);
Status DataLossError(StringPiece msg);
Status UnauthenticatedError(StringPiece msg);
inline bool IsCancelled(const Status& status) { return status.Matches(error::CANCELLED); }
inline bool IsUnknown(const Status& status) { return status.Matches(error::UNKNOWN); }
inline bool IsInvalidArgument(const Status& status) { return status.Matches(error::INVALID_ARGUMENT); }
inline bool IsDeadlineExceeded(const Status& status) { return status.Matches(error::DEADLINE_EXCEEDED); }
inline bool IsNotFound(const Status& status) { return status.Matches(error::NOT_FOUND); }
inline bool IsAlreadyExists(const Status& status) { return status.Matches(error::ALREADY_EXISTS); }
inline bool IsPermissionDenied(const Status& status) { return status.Matches(error::PERMISSION_DENIED); }
inline bool IsResourceExhausted(const Status& status) { return status.Matches(error::RESOURCE_EXHAUSTED); }
inline bool IsFailedPrecondition(const Status& status) { return status.Matches(error::FAILED_PRECONDITION); }
inline bool IsAborted(const Status& status) { return status.Matches(error::ABORTED); }
inline bool IsOutOfRange(const Status& status) { return status.Matches(error::OUT_OF_RANGE); }
inline bool IsUnimplemented(const Status& status) { return status.Matches(error::UNIMPLEMENTED); }
inline bool IsInternal(const Status& status) { return status.Matches(error::INTERNAL); }
inline bool IsUnavailable(const Status& status) { return status.Matches(error::UNAVAILABLE); }
inline bool IsDataLoss(const Status& status) { return status.Matches(error::DATA_LOSS); }
inline bool IsUnauthenticated(const Status& status) { return status.Matches(error::UNAUTHENTICATED); }

}  // namespace util

#endif  // UTIL_TASK_CANONICAL_ERRORS_H_
