// util::ErrorSpace: a named family of integer error codes, and the registry
// that finds a space by its name (so that a status read back from another
// process finds its space again).
//
// A subsystem with codes of its own defines one space with a unique name,
// as a process-lifetime object:
//
//   class MyErrorSpace : public util::ErrorSpace {
//    public:
//     MyErrorSpace() : util::ErrorSpace("my::ErrorSpace") {}
//     std::string String(int code) const override;
//     int CanonicalCode(const util::Status& status) const override;
//   };
//
// A status holds a plain pointer to its space, so a space must outlive
// every status that names it. Registration, removal and Find are
// thread-safe; the registry lock works before static initialisation, so
// spaces built by other modules' static initialisers may register.
#ifndef UTIL_TASK_ERROR_SPACE_H_
#define UTIL_TASK_ERROR_SPACE_H_

#include <string>

#include "util/task/codes.h"

namespace util {

class Status;

class ErrorSpace {
 public:
  // Registers the space under name; a later space of the same name wins.
  explicit ErrorSpace(const char* name);
  ErrorSpace(const ErrorSpace&) = delete;
  ErrorSpace& operator=(const ErrorSpace&) = delete;

  const std::string& SpaceName() const { return name_; }

  // The text of a code. Every space defines it; the base gives the code in
  // decimal.
  virtual std::string String(int code) const = 0;

  // The canonical code (util::error::Code) of a status of this space; the
  // base says UNKNOWN.
  virtual int CanonicalCode(const Status& status) const;

  // Removes the registry entry of the name only if it still points here.
  virtual ~ErrorSpace();

  // The registered space of that name, or null. "generic" is always found.
  static ErrorSpace* Find(const std::string& name);

 private:
  const std::string name_;
};

// The canonical space, named "generic": its codes are util::error::Code.
// The one instance is util::Status::canonical_space().
class GenericErrorSpace : public ErrorSpace {
 public:
  GenericErrorSpace();

  // "OK" for 0, the lower-case name of a valid code ("not_found"), else
  // the number in decimal.
  std::string String(int code) const override;

  // The code of a canonical-space status through util::MapToLocalCode;
  // UNKNOWN for a status of any other space.
  int CanonicalCode(const Status& status) const override;
};

// A valid canonical code unchanged, every other value UNKNOWN.
error::Code MapToLocalCode(int code);

}  // namespace util

#endif  // UTIL_TASK_ERROR_SPACE_H_
