// Dynamic annotations: the entry points through which code tells a race
// detector what it does on purpose. No race detector is linked into this
// system, so they do nothing; they exist so that code states its intent and
// a detector can be attached by providing them. Safe anywhere, including
// signal handlers and allocation hooks.
#ifndef BASE_DYNAMIC_ANNOTATIONS_H_
#define BASE_DYNAMIC_ANNOTATIONS_H_

extern "C" {

// The size bytes at address may be read and written without
// synchronisation; the race is benign (description says why).
void AnnotateBenignRaceSized(const char* file, int line,
                             const volatile void* address, long size,
                             const char* description);

}  // extern "C"

#endif  // BASE_DYNAMIC_ANNOTATIONS_H_
