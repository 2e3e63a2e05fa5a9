// Command-line flags: definition and parsing.
//
// A flag is defined once, in the file that reads it, and becomes a global
// FLAGS_<name> holding its current value:
//
//   DEFINE_int32(port, 8080, "Port to listen on");
//   DEFINE_string(name, "x", "Name of the thing");
//   ... if (FLAGS_port > 0) ...
//
// Definitions register the flag at load time. Start-up (InitTavrel) parses
// the command line with ParseCommandLineNonHelpFlags; the flags can also be
// read and set by name (base/commandlineflags_access.h). Plain FLAGS_
// variables are read without a lock; code that changes flags while other
// threads read them goes through the by-name setters.
//
// A few flags are typed base::Flag objects instead (DEFINE_FLAG), read with
// base::GetFlag (base/commandlineflag.h).
#ifndef BASE_COMMANDLINEFLAGS_H_
#define BASE_COMMANDLINEFLAGS_H_

#include <new>
#include <string>

#include "base/commandlineflag.h"
#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "base/macros.h"

// Registers one plain flag at load time: name, type name ("bool", "int32",
// "int64", "uint64", "double" or "string", after any "ns::" prefix), help
// text, defining file, and the addresses of the current and default values.
// An unknown type name is fatal.
class FlagRegisterer {
 public:
  FlagRegisterer(const char* name, const char* type, const char* help,
                 const char* filename, void* current_storage,
                 void* default_storage);
};

namespace fLS {

// Constructs the current value of a string flag in its storage from the
// default text, which must not be null, and returns it.
inline clstring* dont_pass0toDEFINE_string(char* stringspot,
                                           const char* value) {
  return new (stringspot) clstring(value);
}
// Catches DEFINE_string(name, 0, ...) at compile time.
clstring* dont_pass0toDEFINE_string(char* stringspot, int value) = delete;

}  // namespace fLS

// The default is computed once (it may come from the environment), kept in
// FLAGS_nono<name>, and copied into the current value FLAGS_<name> and the
// default FLAGS_no<name>.
#define DEFINE_VARIABLE(type, shorttype, name, value, help)         \
  namespace fL##shorttype {                                         \
    static const type FLAGS_nono##name = value;                     \
    type FLAGS_##name = FLAGS_nono##name;                           \
    type FLAGS_no##name = FLAGS_nono##name;                         \
    static FlagRegisterer o_##name(#name, #type, help, __FILE__,    \
                                   &FLAGS_##name, &FLAGS_no##name); \
  }                                                                 \
  using fL##shorttype::FLAGS_##name

#define DEFINE_bool(name, value, help) \
  DEFINE_VARIABLE(bool, B, name, value, help)
#define DEFINE_int32(name, value, help) \
  DEFINE_VARIABLE(int32, I, name, value, help)
#define DEFINE_int64(name, value, help) \
  DEFINE_VARIABLE(int64, I64, name, value, help)
#define DEFINE_uint64(name, value, help) \
  DEFINE_VARIABLE(uint64, U64, name, value, help)
#define DEFINE_double(name, value, help) \
  DEFINE_VARIABLE(double, D, name, value, help)

// String flags live in static storage with room for two strings: the first
// is the current value, the second the default.
#define DEFINE_string(name, value, help)                                     \
  namespace fLS {                                                            \
  alignas(::fLS::clstring) static char s_##name[2][sizeof(::fLS::clstring)]; \
  ::fLS::clstring* const FLAGS_no##name =                                    \
      ::fLS::dont_pass0toDEFINE_string(s_##name[0], value);                  \
  static FlagRegisterer o_##name(                                            \
      #name, "string", help, __FILE__, s_##name[0],                          \
      new (s_##name[1])::fLS::clstring(*FLAGS_no##name));                    \
  ::fLS::clstring& FLAGS_##name = *FLAGS_no##name;                           \
  }                                                                          \
  using fLS::FLAGS_##name

// A typed flag object FLAGS_<name> of base::Flag<type>, whose default is
// written by def_<name> when the registry first creates its values.
#define DEFINE_FLAG(type, name, value, help)                           \
  static void def_##name(void* storage) {                              \
    *static_cast<type*>(storage) = value;                              \
  }                                                                    \
  ::base::Flag<type> FLAGS_##name(#name, help, __FILE__, &def_##name); \
  static const bool FLAGS_no##name ATTRIBUTE_UNUSED = FLAGS_##name.Register()

// Parses the flags of an argument vector, acting on the help flags, and
// reorders it so that the flag arguments come first (or, with remove_flags,
// removes them). Returns the index of the first non-flag argument. Bad flags
// are reported together, then the process exits with status 1.
uint32 ParseCommandLineFlags(int* argc, char*** argv, bool remove_flags);

// The same without acting on the help flags (start-up handles them later).
uint32 ParseCommandLineNonHelpFlags(int* argc, char*** argv, bool remove_flags);

// Parses the saved argument vector (base/commandlineflags_argv.h) again.
void ReparseCommandLineNonHelpFlags();

// From now on, unknown flags on the command line are not errors (a later
// reparse may know them).
void AllowCommandLineReparsing();

// Destroys the flag registry; no flag may be reached through it afterwards.
void ShutDownCommandLineFlags();

#endif  // BASE_COMMANDLINEFLAGS_H_
