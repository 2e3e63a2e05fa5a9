// strings::LazyString: a string member that costs one null pointer until
// it is first set, for records whose texts are rarely used. An unset value
// reads as one shared empty string; an unset value and a set empty string
// are equal.
//
//   strings::LazyString detail;
//   detail.get();            // the shared empty string, nothing allocated
//   detail.set("reason");
//
// One object is used by one thread at a time; EmptyString() may be called
// from any thread.
#ifndef STRINGS_LAZY_STRING_H_
#define STRINGS_LAZY_STRING_H_

#include <string>

#include "strings/stringpiece.h"

namespace strings {

class LazyString {
 public:
  LazyString() : value_(nullptr) {}
  LazyString(const LazyString& other) : value_(nullptr) { CopyFrom(other); }
  LazyString& operator=(const LazyString& other) {
    CopyFrom(other);
    return *this;
  }
  ~LazyString() { delete value_; }

  void CopyFrom(const LazyString& other);
  void set(StringPiece value);
  const std::string& get() const {
    return value_ != nullptr ? *value_ : EmptyString();
  }
  void clear();
  bool empty() const { return value_ == nullptr || value_->empty(); }
  bool Equals(const LazyString& other) const;

  // The one empty string of the process, created on first use, never freed.
  static const std::string& EmptyString();

 private:
  std::string* value_;  // owned; null while unset
};

}  // namespace strings

#endif  // STRINGS_LAZY_STRING_H_
