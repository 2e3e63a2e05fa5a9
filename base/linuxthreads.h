// The thread lister: stops every thread of the process under ptrace, hands
// their thread ids to a callback that may inspect them (registers through
// ptrace, memory directly), and lets the callback resume them.
//
//   int Inspect(void* arg, int num_threads, int* tids, va_list ap) {
//     ... read the stopped threads ...
//     ResumeAllProcessThreads(num_threads, tids);
//     return 0;
//   }
//   int r = ListAllProcessThreads(&state, Inspect);
//
// The callback runs in a cloned task (not on the calling thread), on a
// small stack, with every signal blocked but the synchronous ones, while
// every thread, the caller included, is stopped: it must not allocate,
// lock or use C-library wrappers that touch errno, and it must resume the
// threads before returning. Listings must not overlap.
#ifndef BASE_LINUXTHREADS_H_
#define BASE_LINUXTHREADS_H_

#include <stdarg.h>

extern "C" {

typedef int (*ListAllProcessThreadsCallBack)(void* parameter, int num_threads,
                                             int* thread_pids, va_list ap);

// The callback's result, with errno as the callback left it; or -1 with
// errno: EINVAL when the callback left a thread stopped, EFAULT when it
// crashed, EPERM when the main thread could not be attached, ECHILD when
// the listing could not be set up, or the error of clone or of blocking
// signals. The extra arguments reach the callback as its va_list.
int ListAllProcessThreads(void* parameter, ListAllProcessThreadsCallBack callback, ...);

// The same, with a separate 64 KiB stack for the lister instead of the
// caller's own stack.
int ListAllProcessThreadsConserveStack(void* parameter,
                                       ListAllProcessThreadsCallBack callback, ...);

// Detaches the first num_threads ids, last first; 1 when a detach
// succeeded, else 0.
int ResumeAllProcessThreads(int num_threads, int* thread_pids);

}  // extern "C"

// Test seam: the lister's first pid table holds the threads counted when a
// listing starts plus spare slots (100). Fewer make the table fill up, so
// that the lister releases every thread and starts over with a larger one.
// Not to be called while a listing runs.
void SetListerSpareSlotsForTesting(int spare);

#endif  // BASE_LINUXTHREADS_H_
