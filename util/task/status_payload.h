// util::InternalStatusPayload: the optional payload of an error status, a
// message set of typed messages (items of a type id and message bytes).
//
// The payload is kept as the message set's serialized bytes; a status only
// copies, merges, compares and prints it. A plain value: one owner at a
// time.
#ifndef UTIL_TASK_STATUS_PAYLOAD_H_
#define UTIL_TASK_STATUS_PAYLOAD_H_

#include <string>

#include "strings/stringpiece.h"

namespace util {

class InternalStatusPayload {
 public:
  // An empty message set.
  InternalStatusPayload() = default;

  // Appends the other payload's items (on parsing, items of one type id
  // merge as the message set does).
  void MergeFrom(const InternalStatusPayload& other);

  // Both sides serialised and the bytes compared.
  bool EqualsSlow(const InternalStatusPayload& other) const;

  // One line of text: each item as 1 { 2: <type id> 3: "<escaped bytes>" },
  // separated by blanks; fields outside items by their numbers.
  void ToShortASCII(std::string* out) const;

  // Replaces the contents by the message set in bytes; false when they do
  // not parse, keeping the items read before the fault.
  bool ParseFromString(StringPiece bytes);

  // Appends one item of type_id holding message.
  void AddItem(int type_id, StringPiece message);

  const std::string& SerializeAsString() const { return bytes_; }

 private:
  std::string bytes_;  // serialized message set
};

}  // namespace util

#endif  // UTIL_TASK_STATUS_PAYLOAD_H_
