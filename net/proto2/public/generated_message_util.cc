#include "net/proto2/public/generated_message_util.h"

#include <limits>
#include <string>

#include "net/proto2/public/string_piece_field_support.h"
#include "strings/cord.h"

namespace proto2 {
namespace internal {

std::string* empty_string_ = nullptr;
TavrelOnceType empty_string_once_init_ = TAVREL_ONCE_INIT;
Cord* empty_cord_ = nullptr;
TavrelOnceType empty_cord_once_init_ = TAVREL_ONCE_INIT;
StringPieceField* empty_string_piece_field_ = nullptr;
TavrelOnceType empty_string_piece_field_once_init_ = TAVREL_ONCE_INIT;
const std::string kEmptyString;

void InitEmptyString() { empty_string_ = new std::string; }

void DeleteEmptyString() {
  delete empty_string_;
  empty_string_ = nullptr;
}

void InitEmptyCord() { empty_cord_ = new Cord; }

void InitEmptyStringPieceField() { empty_string_piece_field_ = new StringPieceField; }

double Infinity() { return std::numeric_limits<double>::infinity(); }

double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

int StringSpaceUsedExcludingSelf(const std::string& str) {
  const void* start = &str;
  const void* end = &str + 1;
  if (start <= str.data() && str.data() < end) return 0;
  return static_cast<int>(str.capacity());
}

}  // namespace internal
}  // namespace proto2
