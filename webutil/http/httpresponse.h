// HTTPResponse: the response side of HTTP, as static helpers and constants.
// Here: the response-code type and the reason phrase of every code.
//
//   const char* phrase = HTTPResponse::GetReasonPhrase(HTTPResponse::RC_NOT_FOUND);
//
// Reentrant; any thread.
#ifndef WEBUTIL_HTTP_HTTPRESPONSE_H_
#define WEBUTIL_HTTP_HTTPRESPONSE_H_

#include "base/commandlineflags_declare.h"

DECLARE_bool(log_error_for_unknown_response_codes);

class HTTPResponse {
 public:
  // The numeric HTTP status codes; 0 means that no code is set. Any int
  // may be carried; the names cover the codes with a reason phrase.
  enum ResponseCode : int {
    RC_UNDEFINED = 0,
    RC_CONTINUE = 100,
    RC_SWITCHING = 101,
    RC_PROCESSING = 102,
    RC_REQUEST_OK = 200,
    RC_CREATED = 201,
    RC_ACCEPTED = 202,
    RC_PROVISIONAL = 203,
    RC_NO_CONTENT = 204,
    RC_RESET_CONTENT = 205,
    RC_PART_CONTENT = 206,
    RC_MULTI_STATUS = 207,
    RC_RTSP_LOW_STORAGE = 250,
    RC_MULTIPLE = 300,
    RC_MOVED_PERM = 301,
    RC_MOVED_TEMP = 302,
    RC_SEE_OTHER = 303,
    RC_NOT_MODIFIED = 304,
    RC_USE_PROXY = 305,
    RC_TEMP_REDIRECT = 307,
    RC_RESUME_INCOMPLETE = 308,
    RC_BAD_REQUEST = 400,
    RC_UNAUTHORIZED = 401,
    RC_PAYMENT = 402,
    RC_FORBIDDEN = 403,
    RC_NOT_FOUND = 404,
    RC_METHOD_NA = 405,
    RC_NONE_ACC = 406,
    RC_PROXY = 407,
    RC_REQUEST_TO = 408,
    RC_CONFLICT = 409,
    RC_GONE = 410,
    RC_LEN_REQUIRED = 411,
    RC_PRECOND_FAILED = 412,
    RC_ENTITY_TOO_BIG = 413,
    RC_URI_TOO_BIG = 414,
    RC_UNKNOWN_MEDIA = 415,
    RC_BAD_RANGE = 416,
    RC_BAD_EXPECTATION = 417,
    RC_IM_A_TEAPOT = 418,
    RC_UNPROCESSABLE = 422,
    RC_LOCKED = 423,
    RC_FAILED_DEPENDENCY = 424,
    RC_PRECONDITION_REQUIRED = 428,
    RC_TOO_MANY_REQUESTS = 429,
    RC_HEADER_FIELDS_TOO_LARGE = 431,
    RC_RTSP_INVALID_PARAM = 451,
    RC_RTSP_ILLEGAL_CONF = 452,
    RC_RTSP_INSUFFICIENT_BANDWIDTH = 453,
    RC_RTSP_UNKNOWN_SESSION = 454,
    RC_RTSP_BAD_METHOD = 455,
    RC_RTSP_BAD_HEADER = 456,
    RC_RTSP_INVALID_RANGE = 457,
    RC_RTSP_READONLY_PARAM = 458,
    RC_RTSP_BAD_AGGREGATE = 459,
    RC_RTSP_AGGREGATE_ONLY = 460,
    RC_RTSP_UNSUPPORTED_TRANSPORT = 461,
    RC_RTSP_DESTINATION_UNREACHABLE = 462,
    RC_CLIENT_CLOSED_REQUEST = 499,
    RC_ERROR = 500,
    RC_NOT_IMP = 501,
    RC_BAD_GATEWAY = 502,
    RC_SERVICE_UNAV = 503,
    RC_GATEWAY_TO = 504,
    RC_BAD_VERSION = 505,
    RC_INSUFFICIENT_STORAGE = 507,
    RC_BANDWIDTH_EXCEEDED = 509,
    RC_NETWORK_AUTH_REQUIRED = 511,
    RC_RTSP_OPTION_NOT_SUPPORTED = 551,
  };

  // The reason phrase of code, never null. A code without one is logged
  // ("Unknown response code N", at ERROR while
  // log_error_for_unknown_response_codes is set, else at INFO) and reads
  // "Internal Server Error".
  static const char* GetReasonPhrase(ResponseCode code);
};

#endif  // WEBUTIL_HTTP_HTTPRESPONSE_H_
