#include "base/stack_dump.h"

#include <stdio.h>

#include "base/macros.h"
#include "base/stacktrace.h"

ATTRIBUTE_NOINLINE void DumpStackTrace(int skip_count, DebugWriter writer, void* arg) {
  void* stack[32];
  const int depth = GetStackTrace(stack, 32, skip_count + 1);
  for (int i = 0; i < depth; ++i) {
    char line[100];
    snprintf(line, sizeof line, "%s@ %*p\n", "    ", 18, stack[i]);
    writer(line, arg);
  }
}
