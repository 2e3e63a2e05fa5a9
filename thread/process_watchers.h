// The process-wide watchers of the thread module. The liveness watcher
// ticks every live thread's synchronization state once a second and checks
// every 31 seconds that no thread of the live-thread list has silently
// disappeared. The exit-hang watcher
// makes sure that a process whose exit() hangs (a deadlock in exit handlers
// or static destructors) still ends: it sends SIGABRT once exit() has run
// for exit_timeout_seconds, so that a crash report is written, and kills
// every thread 15 seconds later; a backstop thread kills them 5 seconds
// after that should the watcher itself be stuck.
//
// The watchers start with the first Thread::Start. Thread-safe.
#ifndef THREAD_PROCESS_WATCHERS_H_
#define THREAD_PROCESS_WATCHERS_H_

#include "base/commandlineflags.h"

DECLARE_int32(exit_timeout_seconds);
DECLARE_bool(watch_pthread_manager);
DECLARE_bool(watch_thread_liveness);

namespace thread {

// Starts, once per process, the watchers that the flags ask for.
void StartProcessWatchers();

// Aborts the process (after 2.5 seconds, for the message to reach the log)
// when a thread of the live-thread list no longer exists.
void CheckLiveness();
// False, with a line on stderr, when a listed thread no longer exists.
bool ThreadsAreAlive();

namespace internal {

// Starts the liveness watcher.
void StartThreadLivenessWatcher();

// Starts the exit-hang watcher and registers the exit handler that marks
// the process as dying.
void StartExitTimeoutWatcher();

// Ends the process at once, from any context: SIGKILL to the main thread,
// every descriptor closed, SIGKILL to every live thread, _exit(2). Takes no
// lock.
[[noreturn]] void KillAllThreads();

// Closes descriptors from 0 on while the number is below the last one that
// closed + 256; close_fn stands in for close(2) in tests. Returns the
// highest number tried.
int CloseDescriptors(int (*close_fn)(int));

}  // namespace internal
}  // namespace thread

#endif  // THREAD_PROCESS_WATCHERS_H_
