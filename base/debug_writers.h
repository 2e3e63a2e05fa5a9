// Writer callbacks: how stack dumps and crash reports send their text to a
// destination. Each call passes one NUL-terminated piece of text (a line or
// a block) and the destination as an opaque argument.
//
//   DumpStackTrace(0, DebugWriteToStderr, nullptr);
//   std::string s;
//   DumpStackTrace(0, DebugWriteToString, &s);
#ifndef BASE_DEBUG_WRITERS_H_
#define BASE_DEBUG_WRITERS_H_

// The shape of every writer.
typedef void (*DebugWriter)(const char* text, void* arg);

// One write(2) of text to descriptor 2; arg is ignored. Keeps errno;
// async-signal-safe.
void DebugWriteToStderr(const char* text, void* arg);

// Appends text to the std::string that arg points to.
void DebugWriteToString(const char* text, void* arg);

#endif  // BASE_DEBUG_WRITERS_H_
