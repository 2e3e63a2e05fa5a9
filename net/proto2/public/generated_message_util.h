// Helpers that generated message classes share: the process-wide empty
// defaults of string, Cord and string-piece fields, infinity and NaN for
// declared defaults, the heap use of a string for space accounting, and
// the required-field check over a repeated message field.
//
// The empty defaults are made once, on first use of the plain getters
// (generated constructors call them), and never destroyed; the
// AlreadyInited getters are a single load for accessors. All of them are
// thread-safe.
#ifndef NET_PROTO2_PUBLIC_GENERATED_MESSAGE_UTIL_H_
#define NET_PROTO2_PUBLIC_GENERATED_MESSAGE_UTIL_H_

#include <assert.h>

#include <string>

#include "base/once.h"

class Cord;

namespace proto2 {
namespace internal {

class StringPieceField;

extern std::string* empty_string_;
extern TavrelOnceType empty_string_once_init_;
extern Cord* empty_cord_;
extern TavrelOnceType empty_cord_once_init_;
extern StringPieceField* empty_string_piece_field_;
extern TavrelOnceType empty_string_piece_field_once_init_;
// An empty string made at load time; string fields use empty_string_.
extern const std::string kEmptyString;

void InitEmptyString();
void DeleteEmptyString();
void InitEmptyCord();
void InitEmptyStringPieceField();

inline const std::string& GetEmptyStringAlreadyInited() {
  assert(empty_string_ != __null);
  return *empty_string_;
}
inline const std::string& GetEmptyString() {
  TavrelOnceInit(&empty_string_once_init_, &InitEmptyString);
  return GetEmptyStringAlreadyInited();
}

inline const Cord& GetEmptyCordAlreadyInited() {
  assert(empty_cord_ != __null);
  return *empty_cord_;
}
inline const Cord& GetEmptyCord() {
  TavrelOnceInit(&empty_cord_once_init_, &InitEmptyCord);
  return GetEmptyCordAlreadyInited();
}

inline const StringPieceField& GetEmptyStringPieceFieldAlreadyInited() {
  assert(empty_string_piece_field_ != __null);
  return *empty_string_piece_field_;
}
inline const StringPieceField& GetEmptyStringPieceField() {
  TavrelOnceInit(&empty_string_piece_field_once_init_, &InitEmptyStringPieceField);
  return GetEmptyStringPieceFieldAlreadyInited();
}

double Infinity();
double NaN();

// The heap bytes of str beyond its object: 0 while its characters sit in
// the object, else its capacity.
int StringSpaceUsedExcludingSelf(const std::string& str);

// Whether every message of a repeated message field is initialised,
// checked from the last to the first.
template <class Type>
bool AllAreInitialized(const Type& t) {
  for (int i = t.size(); --i >= 0;) {
    if (!t.Get(i).IsInitialized()) return false;
  }
  return true;
}

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_GENERATED_MESSAGE_UTIL_H_
