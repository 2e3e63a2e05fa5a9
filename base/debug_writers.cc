#include "base/debug_writers.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/log_message.h"
#include "base/raw_logging.h"

namespace {

DebugStackTraceHook::Hook stack_trace_hook = nullptr;  // relaxed atomic accesses

}  // namespace

void DebugWriteToStderr(const char* text, void*) {
  base_raw_logging::SafeWriteToStderr(text, strlen(text));
}

void DebugWriteToStream(const char* text, void* arg) {
  static_cast<base_logging::LogMessage*>(arg)->stream() << text;
}

void DebugWriteToFile(const char* text, void* arg) {
  fwrite(text, 1, strlen(text), static_cast<FILE*>(arg));
}

void DebugWriteToString(const char* text, void* arg) {
  static_cast<std::string*>(arg)->append(text);
}

namespace base {

void DebugWriteToFD(const char* text, void* fd) {
  const int saved_errno = errno;
  RawWrite(static_cast<int>(reinterpret_cast<intptr_t>(fd)), text,
                             strlen(text));
  errno = saved_errno;
}

}  // namespace base

void DebugStackTraceHook::Register(Hook hook) {
  __atomic_store_n(&stack_trace_hook, hook, __ATOMIC_RELEASE);
}

DebugStackTraceHook::Hook DebugStackTraceHook::GetHook() {
  return __atomic_load_n(&stack_trace_hook, __ATOMIC_ACQUIRE);
}
