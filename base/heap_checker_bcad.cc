// The static object whose construction is an allocation the hooks can
// observe (so heap tracking can start before other constructors) and
// whose destruction, among the static destructors, ends heap checking.
#include <stdlib.h>

#include "base/heap_checker.h"

// Set by the heap checker's early start.
bool heap_leak_checker_bcad_variable = false;

int HeapLeakCheckerGlobalPrePost::count_ = 0;

HeapLeakCheckerGlobalPrePost::HeapLeakCheckerGlobalPrePost() {
  if (count_ == 0) {
    // An allocation event for the hooks, nothing more.
    delete new int;
  }
  ++count_;
}

HeapLeakCheckerGlobalPrePost::~HeapLeakCheckerGlobalPrePost() {
  if (count_ <= 0) abort();
  --count_;
  if (count_ == 0) HeapLeakChecker_AfterDestructors();
}

static HeapLeakCheckerGlobalPrePost heap_leak_checker_global_pre_post;
