// util::StatusFields: the field values of a status's wire message, with
// their presence, as util::Status::SaveTo writes them and RestoreFrom
// reads them. The message classes build on these rules.
#ifndef UTIL_TASK_STATUS_FIELDS_H_
#define UTIL_TASK_STATUS_FIELDS_H_

#include <string>

#include "base/integral_types.h"

namespace util {

struct StatusFields {
  bool has_code = false;
  int32 code = 0;  // in its space; absent or 0 means OK
  bool has_space = false;
  std::string space;  // the space name
  bool has_message = false;
  std::string message;
  bool has_canonical_code = false;
  int32 canonical_code = 0;  // written for non-canonical spaces only
  // The older payload form, a typed message: read, never written.
  bool has_payload = false;
  int32 payload_type_id = 0;
  std::string payload_message;
  // The payload: a serialized message set.
  bool has_message_set = false;
  std::string message_set;
};

}  // namespace util

#endif  // UTIL_TASK_STATUS_FIELDS_H_
