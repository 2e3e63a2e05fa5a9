// Writer callbacks: how stack dumps and crash reports send their text to a
// destination. Each call passes one NUL-terminated piece of text (a line or
// a block) and the destination as an opaque argument.
//
//   DumpStackTrace(0, DebugWriteToStderr, nullptr);
//   std::string s;
//   DumpStackTrace(0, DebugWriteToString, &s);
//
// Also here: the process-wide hook that prints a captured stack trace, for
// example as a link to a symbolization service. Registered at start-up,
// read by any thread.
#ifndef BASE_DEBUG_WRITERS_H_
#define BASE_DEBUG_WRITERS_H_

// The shape of every writer.
typedef void (*DebugWriter)(const char* text, void* arg);

// One write(2) of text to descriptor 2; arg is ignored. Keeps errno;
// async-signal-safe.
void DebugWriteToStderr(const char* text, void* arg);

// Appends text to the log message (base_logging::LogMessage) that arg
// points to.
void DebugWriteToStream(const char* text, void* arg);

// fwrite of text to the stdio stream (FILE*) that arg points to.
void DebugWriteToFile(const char* text, void* arg);

// Appends text to the std::string that arg points to.
void DebugWriteToString(const char* text, void* arg);

namespace base {

// Writes all of text to the file descriptor passed as arg
// (reinterpret_cast<void*>(intptr_t{fd})). Keeps errno; async-signal-safe.
void DebugWriteToFD(const char* text, void* fd);

}  // namespace base

class DebugStackTraceHook {
 public:
  // Prints the depth program counters pcs through writer.
  typedef void (*Hook)(const void* const* pcs, int depth, DebugWriter writer,
                       void* arg);

  // Replaces the hook; null removes it.
  static void Register(Hook hook);
  // The hook, or null when none is registered.
  static Hook GetHook();
};

#endif  // BASE_DEBUG_WRITERS_H_
