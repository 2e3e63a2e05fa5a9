// Dynamic annotations: the entry points through which code tells a race
// detector what it does on purpose. No race detector is linked into this
// system, so they do nothing; they exist so that code states its intent and
// a detector can be attached by providing them. Also here: whether the
// process runs under the Valgrind memory checker, which heap checks ask.
// Safe anywhere, including signal handlers and allocation hooks: nothing
// here allocates or locks.
#ifndef BASE_DYNAMIC_ANNOTATIONS_H_
#define BASE_DYNAMIC_ANNOTATIONS_H_

extern "C" {

// The size bytes at address may be read and written without
// synchronisation; the race is benign (description says why).
void AnnotateBenignRaceSized(const char* file, int line,
                             const volatile void* address, long size,
                             const char* description);

// Nonzero when running under Valgrind: GetRunningOnValgrind() computed on
// the first call and kept for the life of the process.
int RunningOnValgrind();

}  // extern "C"

// 1 when the environment variable RUNNING_ON_VALGRIND is set to anything
// but "0", else 0; read afresh on every call.
int GetRunningOnValgrind();

#endif  // BASE_DYNAMIC_ANNOTATIONS_H_
