#include "base/debug_writers.h"

#include <string.h>

#include <string>

#include "base/raw_logging.h"

void DebugWriteToStderr(const char* text, void*) {
  base_raw_logging::SafeWriteToStderr(text, strlen(text));
}

void DebugWriteToString(const char* text, void* arg) {
  static_cast<std::string*>(arg)->append(text);
}
