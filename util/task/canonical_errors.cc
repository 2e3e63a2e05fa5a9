#include "util/task/canonical_errors.h"

namespace util {

Status CancelledError(StringPiece msg) { return Status(error::CANCELLED, msg); }
Status UnknownError(StringPiece msg) { return Status(error::UNKNOWN, msg); }
Status InvalidArgumentError(StringPiece msg) { return Status(error::INVALID_ARGUMENT, msg); }
Status DeadlineExceededError(StringPiece msg) { return Status(error::DEADLINE_EXCEEDED, msg); }
Status NotFoundError(StringPiece msg) { return Status(error::NOT_FOUND, msg); }
Status AlreadyExistsError(StringPiece msg) { return Status(error::ALREADY_EXISTS, msg); }
Status PermissionDeniedError(StringPiece msg) { return Status(error::PERMISSION_DENIED, msg); }
Status ResourceExhaustedError(StringPiece msg) { return Status(error::RESOURCE_EXHAUSTED, msg); }
Status FailedPreconditionError(StringPiece msg) { return Status(error::FAILED_PRECONDITION, msg); }
Status AbortedError(StringPiece msg) { return Status(error::ABORTED, msg); }
Status OutOfRangeError(StringPiece msg) { return Status(error::OUT_OF_RANGE, msg); }
Status UnimplementedError(StringPiece msg) { return Status(error::UNIMPLEMENTED, msg); }
Status InternalError(StringPiece msg) { return Status(error::INTERNAL, msg); }
Status UnavailableError(StringPiece msg) { return Status(error::UNAVAILABLE, msg); }
Status DataLossError(StringPiece msg) { return Status(error::DATA_LOSS, msg); }
Status UnauthenticatedError(StringPiece msg) { return Status(error::UNAUTHENTICATED, msg); }

}  // namespace util
