#include "base/crash_report.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/commandlineflags_declare.h"
#include "base/signal_context.h"
#include "base/site_settings.h"
#include "base/sysinfo.h"
#include "unwind_support/stack_bounds.h"

DECLARE_int32(failure_stack_content_words);

namespace {

// Faults whose si_addr names the faulting address.
bool IsFault(int sig) {
  return sig == SIGILL || sig == SIGBUS || sig == SIGFPE || sig == SIGSEGV;
}

// One word of the stack as it is, redzones of the address checker
// included: the dump shows raw memory on purpose.
__attribute__((no_sanitize("address"), noinline)) unsigned long ReadWord(uintptr_t address) {
  return *reinterpret_cast<const unsigned long*>(address);
}

}  // namespace

void SigName(int sig, char* buf, int size) {
  const char* name = nullptr;
  switch (sig) {
    case SIGILL: name = "SIGILL"; break;
    case SIGABRT: name = "SIGABRT"; break;
    case SIGBUS: name = "SIGBUS"; break;
    case SIGFPE: name = "SIGFPE"; break;
    case SIGSEGV: name = "SIGSEGV"; break;
    case SIGTERM: name = "SIGTERM"; break;
  }
  if (name != nullptr) {
    snprintf(buf, size, "%s", name);
  } else {
    snprintf(buf, size, "Signal %d", sig);
  }
}

void FormatSignalMessage(char* buf, int size, int sig, const siginfo_t* info,
                         bool with_trace) {
  char name[128];
  SigName(sig, name, sizeof name);
  char from[32] = "";
  if (info != nullptr) {
    const int used = static_cast<int>(strnlen(name, sizeof name));
    char* suffix = name + used;
    const int room = static_cast<int>(sizeof name) - used;
    if (sig == SIGILL || sig == SIGBUS || sig == SIGFPE ||
        (sig == SIGSEGV && (info->si_addr != nullptr || info->si_code == SEGV_MAPERR))) {
      snprintf(suffix, room, " (@%p), see %s", info->si_addr, base::site::kCrashHelp);
    } else if (sig == SIGSEGV) {
      snprintf(suffix, room, ", see %s", base::site::kGeneralProtectionHelp);
    } else if (sig != SIGIO) {
      snprintf(from, sizeof from, " from PID %d", static_cast<int>(info->si_pid));
    }
  }
  snprintf(buf, size, "*** %s received by PID %d (TID %d)%s; %s***\n", name,
           static_cast<int>(getpid()), static_cast<int>(GetTID()), from,
           with_trace ? "stack trace: " : "");
}

void DumpStackContents(void* context, int sig, const siginfo_t* info,
                       DebugWriter writer, void* arg) {
  if (FLAGS_failure_stack_content_words <= 0) return;
  char line[250];
  const uintptr_t sp = reinterpret_cast<uintptr_t>(GetSP(context));
  uintptr_t probe = sp;
  if (IsFault(sig)) {
    const uintptr_t fault =
        info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    if (sp - fault <= 128) probe = fault;
  }
  int words = FLAGS_failure_stack_content_words + 16;
  uintptr_t start = sp - 128;
  if (start % 8 != 0) {
    snprintf(line, sizeof line, "WARNING: mis-aligned stack: %p\n",
             reinterpret_cast<void*>(start));
    writer(line, arg);
    start &= ~uintptr_t{7};
  }
  uintptr_t low = 0;
  uintptr_t high = 0;
  libunwind_get_thread_stack_low_high(&low, &high);
  if (probe < low || probe > high) {
    snprintf(line, sizeof line, "WARNING: stack overflow in operation on %p%s\n",
             reinterpret_cast<void*>(probe), base::site::kStackOverflowHelp);
    writer(line, arg);
    if (start < low) start = low;
  }
  writer("--- Stack contents: ---\n", arg);
  snprintf(line, sizeof line, "  --- Stack boundaries: [%p, %p)\n",
           reinterpret_cast<void*>(low), reinterpret_cast<void*>(high + 8));
  writer(line, arg);
  uintptr_t row = start;
  bool inside = true;
  while (words > 0 && inside) {
    int used = snprintf(line, sizeof line, "  0x%0*lx:", 16, static_cast<unsigned long>(row));
    const int in_row = words < 4 ? words : 4;
    for (int i = 0; i < in_row; ++i) {
      const uintptr_t address = row + 8 * i;
      if (address < low || address > high) {
        inside = false;
        break;
      }
      used += snprintf(line + used, sizeof line - used, " 0x%0*lx", 16,
                       ReadWord(address));
    }
    snprintf(line + used, sizeof line - used, "\n");
    writer(line, arg);
    words -= 4;
    row += 32;
  }
}
