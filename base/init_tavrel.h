// Process start-up.
//
// InitTavrel brings the process up, once, in a fixed order: the start-up
// marks, flag parsing and the help flags, the kernel version, the nice
// level, memory locking, the start-up report, the terminate handler,
// preallocation, every "module" initializer (base/tavrel_initializer.h),
// and finally the done state. Libraries that must not run before that
// (files, RPC, key sets) call CheckInitTavrelIsDone.
//
//   InitTavrel(usage, &argc, &argv, true);
//
// The argument vector may be rearranged (flags first) and, with
// remove_flags, shortened; the caller may free it once the call returns.
// The queries below are thread-safe.
#ifndef BASE_INIT_TAVREL_H_
#define BASE_INIT_TAVREL_H_

#include <string>

// The full start-up. A second call (of either entry) is fatal.
void InitTavrel(const char* usage, int* argc, char*** argv, bool remove_flags);
// The same without changing root, group and user.
void InitTavrelExceptChangeRootAndUser(const char* usage, int* argc,
                                       char*** argv, bool remove_flags);

// True once start-up has parsed the flags.
bool FlagsParsed();

// The start time as ctime_r gives it, without the newline.
const char* GetStartTime();

// The first line of /proc/version, newline included, as read at start-up;
// "<Need to call InitTavrel()>" before.
const char* GetKernelVersionString();

// The kernel version parsed from that line.
struct KernelVersion {
  int major;
  int minor;
  int revision;
  int patch;
  int sub_patch;
};

// False until start-up has read a version it could parse.
bool GetKernelVersion(KernelVersion* version);

// Parses "... <major>.<minor>[.<revision>]... [#<patch>[.<sub_patch>]]".
// Fields not present in the text keep their values in *version.
bool ParseKernelVersionString(const std::string& text, KernelVersion* version);

// Fatal unless start-up has begun.
void AssertMainHasStarted();

// True until the process has started to exit after a completed start-up.
bool DebugOnlyMainHasNotFinished();

// The early-call check of a library (caller is "File", "RPC", ...): nothing
// once start-up is done; before that, by default fatal, with grandfathered
// module initializers and functions reported once at their own level.
void CheckInitTavrelIsDone(const char* caller);

// Fatal unless start-up is done.
void AssertInitTavrelIsDone();

// The default action (0 to 255) of the grandfather entry that
// CheckInitTavrelIsDone(caller) would find while only module runs, or -1.
int InitTavrelFindWhitelistEntryForTest(const char* caller, const char* module);

// Hooks run once at the end of start-up. Each may be set once, to a
// non-null function; one set after start-up has finished never runs.
class VoskletLibPhantomDetectionInit {
 public:
  static void Set(void (*initializer)());
};
class UnifiedLoggingSinkInitializer {
 public:
  static void Set(void (*initializer)());
};

namespace base {
namespace internal {

// True for "", "all", "executable", "none" and "startup".
bool IsValidMlockStyle(const std::string& style);

}  // namespace internal
}  // namespace base

// The terminate handler start-up installs: reports the unhandled exception
// on stderr, then runs the handler that was in force before.
void TavrelTerminateHandler();

#endif  // BASE_INIT_TAVREL_H_
