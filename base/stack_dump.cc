#include "base/stack_dump.h"

#include <stdio.h>
#include <ucontext.h>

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

ATTRIBUTE_NOINLINE int SavedStackTrace::CreateCurrent(int skip) {
  depth_ = GetStackTrace(stack_, kMaxDepth, skip + 1);
  return depth_;
}

const char kNoName[] = "";
const char kNoPrint[] = "";

namespace {

// In the order of the kernel's saved general registers (gregs).
const char* const kRegisterNames[] = {
    " r8", " r9", "r10", "r11", "r12", "r13", "r14", "r15", "rdi", "rsi", "rbp", "rbx",
    "rdx", "rax", "rcx", "rsp", "rip", "efl", "cgf", "err", "trp", "msk", "cr2",
};
static_assert(sizeof kRegisterNames / sizeof kRegisterNames[0] == NGREG,
              "one name per saved general register");

}  // namespace

bool GetRegister(int index, const void* context, unsigned long* value, const char** name) {
  if (index < 0 || index >= NGREG) return false;
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  *value = static_cast<unsigned long>(uc->uc_mcontext.gregs[index]);
  *name = kRegisterNames[index];
  return true;
}

ATTRIBUTE_NOINLINE std::string CurrentStackTrace() {
  std::string trace = "Stack trace:\n";
  DumpStackTrace(1, DebugWriteToString, &trace);
  return trace;
}
