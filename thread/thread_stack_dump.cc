#include "thread/thread_stack_dump.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "base/failure_signal_handler.h"
#include "base/logging.h"
#include "base/raw_printer.h"
#include "base/signal_context.h"
#include "base/stack_dump.h"
#include "base/stacktrace.h"
#include "base/tracecontext.h"
#include "thread/livethread.h"
#include "thread/run_in_thread.h"

namespace {

// The kernel-defined part of a signal context: flags, link, stack, machine
// registers and the first word of the signal mask.
constexpr size_t kKernelContextBytes = offsetof(ucontext_t, uc_sigmask) + 8;
constexpr int kWaitPerThreadMs = 10;

// A print request: where, and whether addresses stay unsymbolized.
struct PrintArg {
  ThreadStackWriter* writer;
  bool raw;
};

// Serialised by the live-thread lock.
char print_buffer[2048];

void GatherStackTrace(void* arg, ucontext_t* context, const LiveThread*) {
  FillStackTrace(static_cast<StackTrace*>(arg), context, 3);
}

int ProcessStackTraces(bool (*filter)(void*, const LiveThread*), void* filter_arg,
                       void (*callback)(void*, const LiveThread*, const StackTrace*),
                       void* callback_arg, int timeout_ms, const ucontext_t* context,
                       bool signal_safe) {
  LiveThreadList* list = LiveThreadList::Get();
  const LiveThread* me = Thread_GetMyLiveThread();
  RunInThread* runner = RunInThread::Instance();
  StackTrace buffer;
  int failures = 0;
  for (LiveThreadList::iterator it = list->begin(); it != list->end(); ++it) {
    const LiveThread* thread = *it;
    if (filter != nullptr && !filter(filter_arg, thread)) continue;
    if (callback == nullptr) continue;
    bool captured;
    if (thread == me) {
      FillStackTrace(&buffer, context, 2);
      captured = true;
    } else if (signal_safe) {
      captured = runner->TryRun(thread, &GatherStackTrace, &buffer, timeout_ms);
    } else {
      captured = runner->Run(thread, &GatherStackTrace, &buffer, timeout_ms);
    }
    if (!captured) ++failures;
    callback(callback_arg, thread, captured ? &buffer : nullptr);
  }
  return failures;
}

// "  PC: 0x..." prefix, then " %p" items while the line stays under 80
// characters; continuation lines start with 5 blanks.
void PrintWrappedStack(base::RawPrinter* out, const char* first_prefix, void* const* pcs,
                       int depth) {
  int i = 0;
  const char* prefix = first_prefix;
  while (i < depth) {
    int line = static_cast<int>(strlen(prefix));
    out->Printf("%s", prefix);
    do {
      char item[32];
      const int n = snprintf(item, sizeof item, " %p", pcs[i]);
      if (line + n >= 80 && line > static_cast<int>(strlen(prefix))) break;
      out->Printf("%s", item);
      line += n;
      ++i;
    } while (i < depth);
    out->Printf("\n");
    prefix = "     ";
  }
}

void PrintCreatorStack(base::RawPrinter* out, const LiveThread* thread) {
  out->Printf("creator:");
  for (int i = 0; i < thread->creator_stack_depth(); ++i) {
    out->Printf(" %p", thread->creator_stack()[i]);
  }
  out->Printf("\n");
}

void WriteToStackWriter(const char* text, void* arg) {
  static_cast<ThreadStackWriter*>(arg)->Write(text, static_cast<int>(strlen(text)));
}

void PrintStackTrace(void* arg, const LiveThread* thread, const StackTrace* trace) {
  const PrintArg* print = static_cast<const PrintArg*>(arg);
  base::RawPrinter out(print_buffer, sizeof print_buffer);
  out.Printf("--- Thread %lx (name: %s) stack: ---\n",
             static_cast<unsigned long>(LiveThread_Pthread_TID(thread)), LiveThread_Name(thread));
  const char* status = trace == nullptr ? "could not fetch stack trace" : trace->status;
  if (status[0] != '\0') out.Printf("status: %s\n", status);
  void* pc = trace == nullptr ? nullptr : GetPC(trace->context);
  void* const* pcs = trace == nullptr ? nullptr : trace->pcs;
  const int depth = trace == nullptr ? 0 : trace->depth;
  if (print->raw) {
    char prefix[50] = "     ";
    if (pc != nullptr) snprintf(prefix, sizeof prefix, "  PC: %p", pc);
    PrintWrappedStack(&out, prefix, pcs, depth);
    if (thread->creator_stack_depth() > 0) {
      out.Printf("      ");
      PrintCreatorStack(&out, thread);
    }
    print->writer->Write(print_buffer, out.length());
    return;
  }
  print->writer->Write(print_buffer, out.length());
  if (trace != nullptr) {
    DumpPCAndStackTrace(pc, pcs, depth, &WriteToStackWriter, print->writer);
  }
  if (thread->creator_stack_depth() > 0) {
    base::RawPrinter creator(print_buffer, sizeof print_buffer);
    PrintCreatorStack(&creator, thread);
    print->writer->Write(print_buffer, creator.length());
  }
}

void WriteFailures(ThreadStackWriter* writer, int failures) {
  if (failures == 0) return;
  char line[100];
  const int n = snprintf(line, sizeof line, "---- no stack trace for %d threads ----\n", failures);
  writer->Write(line, std::min(n, static_cast<int>(sizeof line) - 1));
}

// Captures and prints every thread; false when the lock was busy.
bool Dump(ThreadStackWriter* writer, bool raw, bool signal_safe, const ucontext_t* context) {
  LiveThreadList* list = LiveThreadList::Get();
  if (signal_safe) {
    if (!list->TryLock()) return false;
  } else {
    list->Lock();
  }
  PrintArg print = {writer, raw};
  const int failures = ProcessStackTraces(nullptr, nullptr, &PrintStackTrace, &print,
                                          kWaitPerThreadMs, context, signal_safe);
  WriteFailures(writer, failures);
  list->Unlock();
  return true;
}

}  // namespace

void FillStackTrace(StackTrace* trace, const ucontext_t* context, int skip) {
  trace->depth = GetStackTraceWithContext(trace->pcs, StackTrace::kStackCount, skip + 1,
                                          context, nullptr);
  static const ucontext_t kZeroContext = {};
  const ucontext_t* from = context != nullptr ? context : &kZeroContext;
  memset(&trace->context, 0xAB, sizeof trace->context);
  memcpy(&trace->context, from, kKernelContextBytes);
  trace->status[0] = '\0';
  const TraceContext* tc = TraceContext::CurrentNoAlloc();
  if (tc != nullptr && tc->thread_status() != nullptr) {
    strncat(trace->status, tc->thread_status(), sizeof trace->status - 1);
  }
}

int StackTrace_GetPCs(const StackTrace* trace, int max, const void** out) {
  int n = 0;
  void* pc = GetPC(trace->context);
  if (pc != nullptr && max > 0) out[n++] = pc;
  for (int i = 0; i < trace->depth && n < max; ++i) out[n++] = trace->pcs[i];
  return n;
}

const ucontext_t* StackTrace_GetUContext(const StackTrace* trace) { return &trace->context; }

int Thread_ProcessStackTraces(const Thread_ProcessStackTracesArg& arg) {
  LiveThreadList* list = LiveThreadList::Get();
  list->Lock();
  const int failures = ProcessStackTraces(arg.filter, arg.filter_arg, arg.callback,
                                          arg.callback_arg, arg.timeout_ms, nullptr, false);
  list->Unlock();
  return failures;
}

void StderrThreadStackWriter::Write(const char* data, int len) {
  while (len > 0) {
    const ssize_t n = write(2, data, static_cast<size_t>(len));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    len -= static_cast<int>(n);
  }
}

void LogErrorThreadStackWriter::Write(const char* data, int len) {
  LOG(ERROR) << std::string(data, static_cast<size_t>(len));
}

void LogWarningThreadStackWriter::Write(const char* data, int len) {
  LOG(WARNING) << std::string(data, static_cast<size_t>(len));
}

void StackTrace_Print(void* writer, const LiveThread* thread, const StackTrace* trace) {
  PrintArg print = {static_cast<ThreadStackWriter*>(writer), true};
  PrintStackTrace(&print, thread, trace);
}

void Thread_DumpStacks() {
  StderrThreadStackWriter writer;
  Dump(&writer, true, false, nullptr);
  DumpAddressMap(&DebugWriteToStderr, nullptr);
}

void Thread_ExtractStacks(ThreadStackWriter* writer) {
  Dump(writer, true, false, nullptr);
  DumpAddressMap(&WriteToStackWriter, writer);
}

void Thread_SignalSafe_DumpStacks() {
  StderrThreadStackWriter writer;
  Thread_SignalSafe_DumpStacksTo(&writer);
}

void Thread_SignalSafe_DumpStacksTo(ThreadStackWriter* writer) {
  if (!Dump(writer, true, true, nullptr)) return;
  DumpAddressMap(&WriteToStackWriter, writer);
}

void Thread_InitStacks() {
  if (RunInThread::Instance()->installed_signal_handler()) {
    thread_stack_dumper = &ThreadStackDumper;
  }
}

void ThreadStackDumper(void* context) {
  LogWarningThreadStackWriter writer;
  if (!Dump(&writer, !FLAGS_symbolize_stacktrace, true, static_cast<const ucontext_t*>(context))) {
    return;
  }
  if (!FLAGS_skip_address_map) DumpAddressMap(&WriteToStackWriter, &writer);
}
