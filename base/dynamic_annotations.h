// Dynamic annotations: the entry points through which code tells a race
// detector or memory checker what it does on purpose - locks taken and
// released, benign races, regions whose reads or writes are to be ignored,
// memory state, thread names. No race detector is linked into this system,
// so they do nothing; they exist so that code states its intent and a
// detector can be attached by providing them. The exception is the
// ThreadSanitizer build of the tests, to which ANNOTATE_HAPPENS_BEFORE and
// ANNOTATE_HAPPENS_AFTER describe hand-offs it cannot see. Also here:
// whether the process runs under the Valgrind memory checker, and how much
// slower it then runs.
//
//   int v = ANNOTATE_UNPROTECTED_READ(shared_counter);
//   ANNOTATE_HAPPENS_BEFORE(&phase);   // a reader leaves through a fence
//   ANNOTATE_HAPPENS_AFTER(&phase);    // the cleaner has seen it leave
//
// Safe anywhere, including signal handlers and allocation hooks: nothing
// here allocates or locks.
#ifndef BASE_DYNAMIC_ANNOTATIONS_H_
#define BASE_DYNAMIC_ANNOTATIONS_H_

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

extern "C" {

void AnnotateRWLockCreate(const char* file, int line, const volatile void* lock);
void AnnotateRWLockDestroy(const char* file, int line, const volatile void* lock);
void AnnotateRWLockAcquired(const char* file, int line, const volatile void* lock,
                            long is_writer);
void AnnotateRWLockReleased(const char* file, int line, const volatile void* lock,
                            long is_writer);
void AnnotateBarrierInit(const char* file, int line, const volatile void* barrier, long count,
                         long reinitialization_allowed);
void AnnotateBarrierWaitBefore(const char* file, int line, const volatile void* barrier);
void AnnotateBarrierWaitAfter(const char* file, int line, const volatile void* barrier);
void AnnotateBarrierDestroy(const char* file, int line, const volatile void* barrier);
void AnnotateExpectRace(const char* file, int line, const volatile void* address,
                        const char* description);
void AnnotateBenignRace(const char* file, int line, const volatile void* address,
                        const char* description);
// The size bytes at address may be read and written without
// synchronisation; the race is benign (description says why).
void AnnotateBenignRaceSized(const char* file, int line, const volatile void* address,
                             long size, const char* description);
void AnnotateTraceMemory(const char* file, int line, const volatile void* address);
void AnnotateThreadName(const char* file, int line, const char* name);
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
void AnnotateEnableRaceDetection(const char* file, int line, int enable);
void AnnotateNoOp(const char* file, int line, const volatile void* argument);
// Tell the memory checker that the range is (un)initialised. Without the
// checker's client-request interface in this build they do nothing.
void AnnotateMemoryIsInitialized(const char* file, int line, const volatile void* address,
                                 long size);
void AnnotateMemoryIsUninitialized(const char* file, int line, const volatile void* address,
                                   long size);

// Nonzero when running under Valgrind: GetRunningOnValgrind() computed on
// the first call and kept for the life of the process.
int RunningOnValgrind();

}  // extern "C"

// 1 when the environment variable RUNNING_ON_VALGRIND is set to anything
// but "0", else 0; read afresh on every call. (The checker's own client
// request is not available to this build and would answer 0 natively.)
int GetRunningOnValgrind();

// 1.0 outside Valgrind; under it, VALGRIND_SLOWDOWN (atof) or 50.0,
// computed once.
double ValgrindSlowdown();

// Reads x with the read announced as an intended race.
template <typename T>
inline T ANNOTATE_UNPROTECTED_READ(const volatile T& x) {
  AnnotateIgnoreReadsBegin("./third_party/dynamic_annotations/dynamic_annotations", 410);
  T result = x;
  AnnotateIgnoreReadsEnd("./third_party/dynamic_annotations/dynamic_annotations", 412);
  return result;
}

// What the calling thread did before ANNOTATE_HAPPENS_BEFORE(key) happens
// before what a thread does after a later ANNOTATE_HAPPENS_AFTER(key) on
// the same key: for synchronisation through fences or per-CPU sequences,
// which ThreadSanitizer does not model. Nothing in other builds.
inline void ANNOTATE_HAPPENS_BEFORE(const volatile void* key) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(key));
#else
  (void)key;
#endif
}
inline void ANNOTATE_HAPPENS_AFTER(const volatile void* key) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(key));
#else
  (void)key;
#endif
}

#endif  // BASE_DYNAMIC_ANNOTATIONS_H_
