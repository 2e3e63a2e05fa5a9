// Stacks of all live threads: captured inside each thread (in its SIGPWR
// handler, through RunInThread) with a short wait per thread, and printed in
// one text format to standard error, the log or any writer.
//
//   Thread_DumpStacks();                       // all threads, then the address map
//   Thread_ExtractStacks(&writer);             // the same into a writer
//   Thread_ProcessStackTraces(arg);            // each capture to a callback
//
// Every dump holds the live-thread lock for its whole run. The signal-safe
// forms only try that lock and RunInThread's request lock, and print
// nothing when either is busy.
#ifndef THREAD_THREAD_STACK_DUMP_H_
#define THREAD_THREAD_STACK_DUMP_H_

#include <ucontext.h>

class LiveThread;

// One thread's capture.
struct StackTrace {
  static constexpr int kStackCount = 32;
  void* pcs[kStackCount];
  int depth;
  ucontext_t context;  // the kernel-defined part; the rest 0xAB
  char status[1000];   // the thread status of its trace context, or empty
};

// The calling thread's stack (from context when given), skipping skip + 1
// frames, with the context copy and the thread status.
void FillStackTrace(StackTrace* trace, const ucontext_t* context, int skip);
// The context's program counter first (when there is one), then the stack;
// at most max entries. Returns the number written.
int StackTrace_GetPCs(const StackTrace* trace, int max, const void** out);
const ucontext_t* StackTrace_GetUContext(const StackTrace* trace);

// What Thread_ProcessStackTraces does with each selected thread. trace is
// null when the thread's stack could not be captured.
struct Thread_ProcessStackTracesArg {
  void (*callback)(void* arg, const LiveThread* thread, const StackTrace* trace);
  void* callback_arg;
  bool (*filter)(void* arg, const LiveThread* thread);  // null: every thread
  void* filter_arg;
  int timeout_ms;  // the wait per thread
};

// Captures every selected thread's stack and hands it to the callback,
// holding the live-thread lock; returns the number of selected threads
// whose capture failed.
int Thread_ProcessStackTraces(const Thread_ProcessStackTracesArg& arg);

// Where dumps write.
class ThreadStackWriter {
 public:
  virtual ~ThreadStackWriter() {}
  virtual void Write(const char* data, int len) = 0;
};

class StderrThreadStackWriter : public ThreadStackWriter {
 public:
  void Write(const char* data, int len) override;
};

class LogErrorThreadStackWriter : public ThreadStackWriter {
 public:
  void Write(const char* data, int len) override;
};

class LogWarningThreadStackWriter : public ThreadStackWriter {
 public:
  void Write(const char* data, int len) override;
};

// Prints one capture, addresses only, to the ThreadStackWriter writer.
void StackTrace_Print(void* writer, const LiveThread* thread, const StackTrace* trace);

// All threads, addresses only, then the process address map.
void Thread_DumpStacks();                                  // to standard error
void Thread_ExtractStacks(ThreadStackWriter* writer);      // to the writer
void Thread_SignalSafe_DumpStacks();                       // standard error, signal-safe
void Thread_SignalSafe_DumpStacksTo(ThreadStackWriter* writer);

// The crash report's dump of all threads, the crashing one from its
// signal context; gives up when the live-thread lock is busy.
void ThreadStackDumper(void* context);
// Installs ThreadStackDumper as the failure handler's thread dumper when
// the SIGPWR handler is installed. Run once by the first Thread::Start.
void Thread_InitStacks();

#endif  // THREAD_THREAD_STACK_DUMP_H_
