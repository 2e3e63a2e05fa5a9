// The calling thread's stack as text, one line per frame, written through a
// writer callback (base/debug_writers.h):
//
//       @     0x55d4c0a1b2c3
//
// Allocates nothing and takes no lock of its own, so the failure path and
// signal handlers may use it with an async-signal-safe writer.
#ifndef BASE_STACK_DUMP_H_
#define BASE_STACK_DUMP_H_

#include <string>

#include "base/debug_writers.h"

// Writes up to 32 return addresses of the calling thread, skipping
// skip_count frames besides DumpStackTrace's own (with 0 the first line is
// in the caller), each as "    @ " and the address right-aligned in 18
// characters.
void DumpStackTrace(int skip_count, DebugWriter writer, void* arg);

// A captured stack of up to 32 return addresses, innermost first.
class SavedStackTrace {
 public:
  static constexpr int kMaxDepth = 32;

  SavedStackTrace() : depth_(0) {}

  // Captures the calling thread's stack, dropping skip frames besides
  // CreateCurrent's own (with 0 the first address is in the caller);
  // returns the depth.
  int CreateCurrent(int skip);

  const void* const* stack() const { return stack_; }
  int depth() const { return depth_; }

 private:
  void* stack_[kMaxDepth];
  int depth_;
};

// The names of GetRegister's entries that DumpRegisterContext prints by
// index, or skips. The register table itself uses neither.
extern const char kNoName[];
extern const char kNoPrint[];

// For 0 <= index <= 22: the index-th general register of a Linux x86-64
// signal context (ucontext_t*) and its three-character name, in the
// kernel's order " r8" .. "r15", "rdi", "rsi", "rbp", "rbx", "rdx", "rax",
// "rcx", "rsp", "rip", "efl", "cgf", "err", "trp", "msk", "cr2". False for
// any other index. Async-signal-safe.
bool GetRegister(int index, const void* context, unsigned long* value,
                 const char** name);

// "Stack trace:\n" and the lines of DumpStackTrace, the first one in the
// caller of CurrentStackTrace. For diagnostics; allocates.
std::string CurrentStackTrace();

#endif  // BASE_STACK_DUMP_H_
