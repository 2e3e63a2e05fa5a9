// The reason the process is dying: where the first FATAL log line (or raw
// FATAL line) came from, its message and stack, recorded for the failure
// signal handler's report.
//
// Only the first reason installed counts; later ones are ignored. Install
// and read from any thread, also in signal handlers.
#ifndef BASE_CRASH_REASON_H_
#define BASE_CRASH_REASON_H_

namespace base {

// A plain record; its pointers must stay valid for the rest of the process.
struct CrashReason {
  CrashReason() : file(nullptr), line(0), message(nullptr), stack(), stack_depth(0), trace_text() {}

  const char* file;     // source file of the FATAL line
  int line;             // its line
  const char* message;  // the line's body, without prefix
  void* stack[32];      // return addresses, innermost first
  int stack_depth;      // entries of stack in use
  char trace_text[512];  // the current tracer's description, NUL-terminated
};

// Installs r unless a reason is installed already (release order).
void SetCrashReason(const CrashReason* r);

// The installed reason, or null (acquire order).
const CrashReason* GetCrashReason();

}  // namespace base

#endif  // BASE_CRASH_REASON_H_
