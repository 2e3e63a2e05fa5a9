#include "util/task/canonical_errors.h"

#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

#include "testing/test.h"
#include "util/task/codes.h"
#include "util/task/error_space.h"
#include "util/task/http_error_space.h"
#include "util/task/posix_error_space.h"

namespace util {
namespace {

TEST_CASE("each canonical constructor makes its code and only its predicate holds") {
  typedef Status (*Constructor)(StringPiece);
  typedef bool (*Predicate)(const Status&);
  struct Case {
    error::Code code;
    Constructor make;
    Predicate is;
  };
  const Case cases[] = {
      {error::CANCELLED, CancelledError, IsCancelled},
      {error::UNKNOWN, UnknownError, IsUnknown},
      {error::INVALID_ARGUMENT, InvalidArgumentError, IsInvalidArgument},
      {error::DEADLINE_EXCEEDED, DeadlineExceededError, IsDeadlineExceeded},
      {error::NOT_FOUND, NotFoundError, IsNotFound},
      {error::ALREADY_EXISTS, AlreadyExistsError, IsAlreadyExists},
      {error::PERMISSION_DENIED, PermissionDeniedError, IsPermissionDenied},
      {error::RESOURCE_EXHAUSTED, ResourceExhaustedError, IsResourceExhausted},
      {error::FAILED_PRECONDITION, FailedPreconditionError, IsFailedPrecondition},
      {error::ABORTED, AbortedError, IsAborted},
      {error::OUT_OF_RANGE, OutOfRangeError, IsOutOfRange},
      {error::UNIMPLEMENTED, UnimplementedError, IsUnimplemented},
      {error::INTERNAL, InternalError, IsInternal},
      {error::UNAVAILABLE, UnavailableError, IsUnavailable},
      {error::DATA_LOSS, DataLossError, IsDataLoss},
      {error::UNAUTHENTICATED, UnauthenticatedError, IsUnauthenticated},
  };
  for (const Case& c : cases) {
    CAPTURE(c.code);
    const Status s = c.make("");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.error_code(), c.code);
    EXPECT_EQ(s.error_space(), Status::canonical_space());
    for (const Case& other : cases) {
      EXPECT_EQ(other.is(s), other.code == c.code);
    }
    EXPECT_FALSE(c.is(Status::OK));
  }
}

TEST_CASE("code names, validity and the name of every other value") {
  EXPECT_EQ(error::CodeEnumToString(error::NOT_FOUND), "NOT_FOUND");
  EXPECT_EQ(error::CodeEnumToString(error::UNAUTHENTICATED), "UNAUTHENTICATED");
  EXPECT_EQ(error::CodeEnumToString(error::DATA_LOSS), "DATA_LOSS");
  struct Case {
    int value;
    bool valid;
    const char* name;
  };
  const Case cases[] = {
      {0, true, "OK"},       {16, true, "UNAUTHENTICATED"}, {17, false, "UNKNOWN"},
      {18, false, "UNKNOWN"}, {19, false, "UNKNOWN"},         {20, true, "UNKNOWN"},
      {-1, false, "UNKNOWN"}, {21, false, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(error::Code_IsValid(c.value), c.valid);
    EXPECT_EQ(error::CodeEnumToString(static_cast<error::Code>(c.value)), c.name);
    EXPECT_EQ(static_cast<int>(MapToLocalCode(c.value)), c.valid ? c.value : 2);
  }
}

TEST_CASE("the whole errno table translates to canonical codes") {
  struct Row {
    error::Code code;
    std::vector<int> errnos;
  };
  const Row rows[] = {
      {error::OK, {0}},
      {error::CANCELLED, {ECANCELED}},
      {error::INVALID_ARGUMENT, {7, 14, 22, 25, 29, 33, 36, 60, 84, 88, 89, 91, 92}},
      {error::DEADLINE_EXCEEDED, {62, 110}},
      {error::NOT_FOUND, {2, 3, 6, 19, 123}},
      {error::ALREADY_EXISTS, {17, 76, 99, 114}},
      {error::PERMISSION_DENIED, {1, 13, 30, 126}},
      {error::RESOURCE_EXHAUSTED, {12, 23, 24, 28, 31, 61, 63, 87, 105, 122}},
      {error::FAILED_PRECONDITION,
       {9, 10, 15, 16, 20, 21, 26, 32, 39, 49, 77, 98, 106, 107, 108, 120}},
      {error::ABORTED, {35, 116}},
      {error::OUT_OF_RANGE, {27, 34, 44, 75}},
      {error::UNIMPLEMENTED, {18, 38, 65, 93, 94, 95, 96, 97}},
      {error::UNAVAILABLE, {4, 11, 37, 64, 67, 70, 100, 101, 102, 103, 104, 111, 112, 113}},
  };
  int expected[131];
  for (int& e : expected) e = error::UNKNOWN;
  for (const Row& row : rows) {
    for (int e : row.errnos) expected[e] = row.code;
  }
  const ErrorSpace* posix = PosixErrorSpace();
  for (int e = -1; e <= 130; ++e) {
    CAPTURE(e);
    const int want = e >= 0 ? expected[e] : error::UNKNOWN;
    // The translation reads only the code.
    EXPECT_EQ(posix->CanonicalCode(Status(Status::canonical_space(), e, "")), want);
    if (e != 0) EXPECT_EQ(PosixErrorToStatus(e, "m").CanonicalCode(), want);
  }
  EXPECT_EQ(PosixErrorToStatus(200, "m").CanonicalCode(), error::UNKNOWN);
  EXPECT_EQ(PosixErrorToStatus(-1, "m").CanonicalCode(), error::UNKNOWN);
}

TEST_CASE("a POSIX status reads the errno text and translates to canonical") {
  const Status s = PosixErrorToStatus(ENOENT, "open /x");
  EXPECT_EQ(s.error_space()->SpaceName(), "util::PosixErrorSpace");
  EXPECT_EQ(s.error_space(), PosixErrorSpace::Get());
  EXPECT_EQ(s.error_code(), 2);
  EXPECT(IsNotFound(s));
  EXPECT_EQ(s.ToString(), std::string("util::PosixErrorSpace::") + strerror(ENOENT) + ": open /x");
  const Status c = s.ToCanonical();
  EXPECT(c == NotFoundError("open /x"));
  EXPECT(PosixErrorToStatus(0, "m").ok());
  EXPECT_EQ(ErrorSpace::Find("util::PosixErrorSpace"), PosixErrorSpace());
  EXPECT_EQ(PosixErrorToStatus(EIO, "m").CanonicalCode(), error::UNKNOWN);
}

TEST_CASE("HTTP codes translate to canonical codes, single codes first, then ranges") {
  struct Case {
    int http;
    error::Code canonical;
    int back;  // HTTPResponseCode of the canonical status
  };
  const Case cases[] = {
      {400, error::INVALID_ARGUMENT, 400}, {401, error::UNAUTHENTICATED, 401},
      {402, error::FAILED_PRECONDITION, 400}, {403, error::PERMISSION_DENIED, 403},
      {404, error::NOT_FOUND, 404},        {409, error::ABORTED, 409},
      {416, error::OUT_OF_RANGE, 400},     {418, error::FAILED_PRECONDITION, 400},
      {429, error::RESOURCE_EXHAUSTED, 429}, {499, error::CANCELLED, 499},
      {501, error::UNIMPLEMENTED, 501},    {502, error::INTERNAL, 500},
      {503, error::UNAVAILABLE, 503},      {504, error::DEADLINE_EXCEEDED, 504},
      {599, error::INTERNAL, 500},         {200, error::OK, 200},
      {204, error::OK, 200},               {100, error::UNKNOWN, 500},
      {302, error::UNKNOWN, 500},          {600, error::UNKNOWN, 500},
  };
  for (const Case& c : cases) {
    CAPTURE(c.http);
    const Status s = HTTPErrorToStatus(static_cast<HTTPResponse::ResponseCode>(c.http), "m");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.CanonicalCode(), c.canonical);
    EXPECT_EQ(HTTPResponseCode(s), c.http);
    const Status canonical = s.ToCanonical();
    EXPECT_EQ(HTTPResponseCode(canonical), c.back);
  }
}

TEST_CASE("HTTP statuses read their reason phrase; other statuses map to HTTP codes") {
  const Status s = HTTPErrorToStatus(HTTPResponse::RC_NOT_FOUND, "m");
  EXPECT_EQ(s.ToString(), "HTTPErrorSpace::Not Found: m");
  EXPECT_EQ(s.error_space(), HTTPErrorSpace());
  EXPECT_EQ(ErrorSpace::Find("HTTPErrorSpace"), HTTPErrorSpace());
  EXPECT(HTTPErrorToStatus(HTTPResponse::RC_UNDEFINED, "m").ok());

  const Status two_hundred = HTTPErrorToStatus(HTTPResponse::RC_REQUEST_OK, "m");
  EXPECT_FALSE(two_hundred.ok());
  EXPECT_EQ(two_hundred.CanonicalCode(), error::OK);
  EXPECT(two_hundred.ToCanonical().ok());
  EXPECT_FALSE(IsUnknown(two_hundred));

  EXPECT_EQ(HTTPResponseCode(UnauthenticatedError("m")), 401);
  EXPECT_EQ(HTTPResponseCode(AlreadyExistsError("m")), 409);
  EXPECT_EQ(HTTPResponseCode(DataLossError("m")), 500);
  EXPECT_EQ(HTTPResponseCode(PosixErrorToStatus(EINTR, "m")), 503);
  EXPECT_EQ(HTTPResponseCode(Status::OK), 200);
  EXPECT_EQ(HTTPResponseCode(Status(Status::canonical_space(), 20, "m")), 500);
  // The HTTP space translates only its own statuses.
  EXPECT_EQ(HTTPErrorSpace()->CanonicalCode(NotFoundError("m")), error::UNKNOWN);
}

}  // namespace
}  // namespace util
