#include "base/signal_context.h"

#include <stdio.h>
#include <string.h>

#include "base/stack_dump.h"

void* GetPC(const ucontext_t& context) {
  return reinterpret_cast<void*>(context.uc_mcontext.gregs[REG_RIP]);
}

void* GetPC(void* context) {
  if (context == nullptr) return nullptr;
  return GetPC(*static_cast<const ucontext_t*>(context));
}

void* GetSP(void* context) {
  if (context == nullptr) return nullptr;
  return reinterpret_cast<void*>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
}

void DumpRegisterContext(void* context, DebugWriter writer, void* arg) {
  if (context == nullptr) return;
  writer("--- CPU registers: ---\n", arg);
  // Room for a blank, the longest item, a newline and the NUL.
  char line[256] = " ";
  size_t length = 1;
  unsigned long value;
  const char* name;
  for (int i = 0; GetRegister(i, context, &value, &name); ++i) {
    if (name == kNoPrint) continue;
    char item[250];
    if (name == kNoName) {
      snprintf(item, sizeof item, "%d=%lx", i, value);
    } else {
      snprintf(item, sizeof item, "%s=%lx", name, value);
    }
    const size_t item_length = strlen(item);
    if (length + 1 + item_length >= 80) {
      memcpy(line + length, "\n", 2);
      writer(line, arg);
      memcpy(line, " ", 2);
      length = 1;
    }
    line[length++] = ' ';
    memcpy(line + length, item, item_length + 1);
    length += item_length;
  }
  memcpy(line + length, "\n", 2);
  writer(line, arg);
}
