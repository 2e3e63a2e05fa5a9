// Stack traces as text: the calling thread's stack, a signal context's
// program counter and stack with frame sizes, saved traces, the process's
// address map, the registers of a signal context and the allocator's
// statistics. Everything is written through a writer callback
// (base/debug_writers.h), one line or block per call, so the same code
// writes to stderr from a signal handler, into a log message or a string.
//
//   DumpStackTrace(0, DebugWriteToStderr, nullptr);
//       @     0x55d4c0a1b2c3  Caller()
//
// A line is a prefix ("PC: " or four blanks), "@ ", the address
// right-aligned in 18 characters, then the frame size and/or the symbol
// (flag symbolize_stacktrace; "(unknown)" when there is none). All but
// CurrentStackTrace and DumpAddressMap outside the failure handler
// allocate nothing and take no lock of their own: with an async-signal-safe
// writer they are async-signal-safe.
#ifndef BASE_STACK_DUMP_H_
#define BASE_STACK_DUMP_H_

#include <string>

#include "base/commandlineflags_declare.h"
#include "base/debug_writers.h"

DECLARE_bool(symbolize_stacktrace);
DECLARE_bool(dump_all_maps_on_failure);
DECLARE_bool(skip_address_map);

// Writes up to 32 return addresses of the calling thread, skipping
// skip_count frames besides DumpStackTrace's own (with 0 the first line is
// in the caller), then hands them to the debug stack-trace hook, if any.
void DumpStackTrace(int skip_count, DebugWriter writer, void* arg);

// "Stack trace:\n" and the lines of DumpStackTrace, the first one in the
// caller of CurrentStackTrace. For diagnostics; allocates.
std::string CurrentStackTrace();

// A "PC: " line for pc (none when null), then a line per address of stack.
void DumpPCAndStackTrace(void* pc, void* const* stack, int depth, DebugWriter writer,
                         void* arg);

// The PC of a signal context and the stack of the handler's thread with
// frame sizes, from the handler's caller on (the signal trampoline and the
// interrupted code's callers), and "... and at least N more frames" when
// the walk was cut at 32; then the debug stack-trace hook.
void DumpPCAndStackTraceForSignalHandler(void* context, DebugWriter writer, void* arg);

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

// "--- Memory map: ---\n" and a line per executable file mapping (every
// mapping with dump_all_maps_on_failure); files under a build directory
// ending in -dbg or -opt print as "$build/..." after one "  build=" line.
// Nothing when the maps file cannot be read. Inside the failure handler it
// uses static buffers; elsewhere it allocates.
void DumpAddressMap(DebugWriter writer, void* arg);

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

// The C library allocator's statistics as one block of text.
void DumpMallocStats(DebugWriter writer, void* arg);

#endif  // BASE_STACK_DUMP_H_
