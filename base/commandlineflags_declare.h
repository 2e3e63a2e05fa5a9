// Declarations of flags defined in another file, for code that only reads
// them:
//
//   DECLARE_int32(port);
//   ... FLAGS_port ...
//
// The definitions (DEFINE_int32 and friends) are in base/commandlineflags.h.
#ifndef BASE_COMMANDLINEFLAGS_DECLARE_H_
#define BASE_COMMANDLINEFLAGS_DECLARE_H_

#include <string>

#include "base/integral_types.h"

namespace fLS {
typedef std::string clstring;
}  // namespace fLS

#define DECLARE_VARIABLE(type, shorttype, name) \
  namespace fL##shorttype {                     \
    extern type FLAGS_##name;                   \
  }                                             \
  using fL##shorttype::FLAGS_##name

#define DECLARE_bool(name) DECLARE_VARIABLE(bool, B, name)
#define DECLARE_int32(name) DECLARE_VARIABLE(int32, I, name)
#define DECLARE_int64(name) DECLARE_VARIABLE(int64, I64, name)
#define DECLARE_uint64(name) DECLARE_VARIABLE(uint64, U64, name)
#define DECLARE_double(name) DECLARE_VARIABLE(double, D, name)
#define DECLARE_string(name)            \
  namespace fLS {                       \
  extern ::fLS::clstring& FLAGS_##name; \
  }                                     \
  using fLS::FLAGS_##name

// A typed flag object (base::Flag<type>, base/commandlineflag.h).
#define DECLARE_FLAG(type, name) extern ::base::Flag<type> FLAGS_##name

namespace base {
template <typename T>
class Flag;
}  // namespace base

#endif  // BASE_COMMANDLINEFLAGS_DECLARE_H_
