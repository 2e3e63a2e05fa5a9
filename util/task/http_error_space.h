// The HTTP error space, "HTTPErrorSpace": its codes are HTTP response
// codes, its texts their reason phrases. Codes translate to canonical
// codes and back (404 to NOT_FOUND to 404; 402 to FAILED_PRECONDITION to
// 400: the two tables are not inverse).
//
//   return util::HTTPErrorToStatus(HTTPResponse::RC_NOT_FOUND, path);
//   ...
//   reply->set_code(util::HTTPResponseCode(status));
//
// The space is created at load time and never freed. Any thread.
#ifndef UTIL_TASK_HTTP_ERROR_SPACE_H_
#define UTIL_TASK_HTTP_ERROR_SPACE_H_

#include "strings/stringpiece.h"
#include "util/task/error_space.h"
#include "util/task/status.h"
#include "webutil/http/httpresponse.h"

namespace util {

// The one HTTP space.
const ErrorSpace* HTTPErrorSpace();

// Status(HTTPErrorSpace(), code, msg): code 0 gives OK, every other code,
// 200 included, an error of the HTTP space.
Status HTTPErrorToStatus(HTTPResponse::ResponseCode code, StringPiece msg);

// The code of an HTTP-space status; for any other status (OK included) the
// response code of its canonical code, so OK gives 200.
HTTPResponse::ResponseCode HTTPResponseCode(const Status& status);

}  // namespace util

#endif  // UTIL_TASK_HTTP_ERROR_SPACE_H_
