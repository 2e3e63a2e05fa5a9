#include "util/task/http_error_space.h"

#include <string>

namespace util {

namespace {

class HTTPErrorSpaceClass : public ErrorSpace {
 public:
  static const HTTPErrorSpaceClass* Instance() {
    static const HTTPErrorSpaceClass* const space = new HTTPErrorSpaceClass;
    return space;
  }

  std::string String(int code) const override {
    return HTTPResponse::GetReasonPhrase(static_cast<HTTPResponse::ResponseCode>(code));
  }

  int CanonicalCode(const Status& status) const override {
    if (status.error_space() != this) return error::UNKNOWN;
    return ToCanonical(status.error_code());
  }

  static error::Code ToCanonical(int code) {
    switch (code) {
      case 400: return error::INVALID_ARGUMENT;
      case 401: return error::UNAUTHENTICATED;
      case 403: return error::PERMISSION_DENIED;
      case 404: return error::NOT_FOUND;
      case 409: return error::ABORTED;
      case 416: return error::OUT_OF_RANGE;
      case 429: return error::RESOURCE_EXHAUSTED;
      case 499: return error::CANCELLED;
      case 501: return error::UNIMPLEMENTED;
      case 503: return error::UNAVAILABLE;
      case 504: return error::DEADLINE_EXCEEDED;
      default: break;
    }
    if (code >= 200 && code <= 299) return error::OK;
    if (code >= 400 && code <= 499) return error::FAILED_PRECONDITION;
    if (code >= 500 && code <= 599) return error::INTERNAL;
    return error::UNKNOWN;
  }

  static int FromCanonical(int code) {
    switch (code) {
      case error::OK: return 200;
      case error::CANCELLED: return 499;
      case error::UNKNOWN: return 500;
      case error::INVALID_ARGUMENT: return 400;
      case error::DEADLINE_EXCEEDED: return 504;
      case error::NOT_FOUND: return 404;
      case error::ALREADY_EXISTS: return 409;
      case error::PERMISSION_DENIED: return 403;
      case error::RESOURCE_EXHAUSTED: return 429;
      case error::FAILED_PRECONDITION: return 400;
      case error::ABORTED: return 409;
      case error::OUT_OF_RANGE: return 400;
      case error::UNIMPLEMENTED: return 501;
      case error::INTERNAL: return 500;
      case error::UNAVAILABLE: return 503;
      case error::DATA_LOSS: return 500;
      case error::UNAUTHENTICATED: return 401;
      default: return 500;
    }
  }

 private:
  HTTPErrorSpaceClass() : ErrorSpace("HTTPErrorSpace") {}
};

// "HTTPErrorSpace" is registered before any module initialiser runs.
const ErrorSpace* const http_error_space_at_load = HTTPErrorSpaceClass::Instance();

}  // namespace

const ErrorSpace* HTTPErrorSpace() { return HTTPErrorSpaceClass::Instance(); }

Status HTTPErrorToStatus(HTTPResponse::ResponseCode code, StringPiece msg) {
  return Status(HTTPErrorSpace(), code, msg);
}

HTTPResponse::ResponseCode HTTPResponseCode(const Status& status) {
  if (status.error_space() == HTTPErrorSpace()) {
    return static_cast<HTTPResponse::ResponseCode>(status.error_code());
  }
  return static_cast<HTTPResponse::ResponseCode>(
      HTTPErrorSpaceClass::FromCanonical(status.CanonicalCode()));
}

}  // namespace util
