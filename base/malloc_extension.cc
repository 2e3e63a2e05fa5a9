#include "base/malloc_extension.h"

#include <atomic>

#include "base/dynamic_annotations.h"
#include "base/once.h"

namespace {

TavrelOnceType module_init_once = TAVREL_ONCE_INIT;
std::atomic<MallocExtension*> current_instance{nullptr};

// The default instance lives for the whole process.
void InitModule() {
  current_instance.store(new MallocExtension, std::memory_order_release);
}

}  // namespace

MallocExtension::~MallocExtension() {}

bool MallocExtension::VerifyAllMemory() { return true; }
bool MallocExtension::VerifyNewMemory(const void*) { return true; }
bool MallocExtension::VerifyArrayNewMemory(const void*) { return true; }
bool MallocExtension::VerifyMallocMemory(const void*) { return true; }

MallocExtension* MallocExtension::instance() {
  TavrelOnceInit(&module_init_once, &InitModule);
  return current_instance.load(std::memory_order_acquire);
}

void MallocExtension::Register(MallocExtension* implementation) {
  TavrelOnceInit(&module_init_once, &InitModule);
  if (!RunningOnValgrind()) {
    current_instance.store(implementation, std::memory_order_release);
  }
}

bool VerifyAllMemory() {
  return RunningOnValgrind() || MallocExtension::instance()->VerifyAllMemory();
}

bool VerifyNewMemory(const void* p) {
  return RunningOnValgrind() || MallocExtension::instance()->VerifyNewMemory(p);
}

bool VerifyArrayNewMemory(const void* p) {
  return RunningOnValgrind() || MallocExtension::instance()->VerifyArrayNewMemory(p);
}

bool VerifyMallocMemory(const void* p) {
  return RunningOnValgrind() || MallocExtension::instance()->VerifyMallocMemory(p);
}
