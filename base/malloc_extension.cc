#include "base/malloc_extension.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <limits>

#include "base/dynamic_annotations.h"
#include "base/heap_checker.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/profile.h"
#include "base/stack_dump.h"

namespace {

TavrelOnceType module_init_once = TAVREL_ONCE_INIT;
std::atomic<MallocExtension*> current_instance{nullptr};

// The default instance lives for the whole process and is never a leak.
void InitModule() {
  MallocExtension* instance = HeapLeakChecker::IgnoreObject(new MallocExtension);
  current_instance.store(instance, std::memory_order_release);
}

void WriteText(MallocExtensionWriter* writer, const char* text) {
  writer->Write(text, static_cast<int>(strlen(text)));
}

// "count: bytes [count: bytes] @", the layout of heap profile lines.
void WriteCountAndBytes(MallocExtensionWriter* writer, long long count, long long bytes) {
  char buf[100];
  snprintf(buf, sizeof(buf), "%6lld: %8lld [%6lld: %8lld] @", count, bytes, count, bytes);
  WriteText(writer, buf);
}

void WriteToWriter(const char* text, void* arg) {
  WriteText(static_cast<MallocExtensionWriter*>(arg), text);
}

void PrintProfile(MallocExtensionWriter* writer, const char* label, base::Profile* profile) {
  if (profile == nullptr) {
    WriteText(writer, label);
    WriteText(writer,
              " profiles not supported by this malloc implementation.\n"
              "Run the program with an allocator that keeps allocation samples\n"
              "to see this profile.\n");
    return;
  }
  struct Totals {
    long long count = 0;
    long long bytes = 0;
  } totals;
  profile->Iterate(&totals, [](void* arg, const base::Profile::Entry& e) {
    Totals* t = static_cast<Totals*>(arg);
    t->count += e.count;
    t->bytes += e.sum;
  });
  WriteText(writer, "heap profile: ");
  WriteCountAndBytes(writer, totals.count, totals.bytes);
  const std::string title = profile->old_format_title();
  WriteText(writer, " ");
  WriteText(writer, title.c_str());
  WriteText(writer, "\n");
  profile->Iterate(writer, [](void* arg, const base::Profile::Entry& e) {
    MallocExtensionWriter* w = static_cast<MallocExtensionWriter*>(arg);
    WriteCountAndBytes(w, e.count, e.sum);
    for (int i = 0; i < e.depth; ++i) {
      char buf[32];
      snprintf(buf, sizeof(buf), " %p", e.stack[i]);
      WriteText(w, buf);
    }
    WriteText(w, "\n");
  });
  delete profile;
  DumpAddressMap(&WriteToWriter, writer);
}

}  // namespace

MallocExtension::~MallocExtension() {}

bool MallocExtension::VerifyAllMemory() { return true; }
bool MallocExtension::VerifyNewMemory(const void*) { return true; }
bool MallocExtension::VerifyArrayNewMemory(const void*) { return true; }
bool MallocExtension::VerifyMallocMemory(const void*) { return true; }

bool MallocExtension::MallocMemoryStats(int* blocks, size_t* total, int histogram[64]) {
  *blocks = 0;
  *total = 0;
  memset(histogram, 0, 64 * sizeof(histogram[0]));
  return true;
}

void MallocExtension::GetStats(char* buffer, int length) {
  CHECK(length > 0);
  buffer[0] = '\0';
}

void MallocExtension::GetHeapSample(MallocExtensionWriter* writer) {
  PrintProfile(writer, "heapz", ReadProfile(kHeapSample));
}
void MallocExtension::GetHeapGrowthStacks(MallocExtensionWriter* writer) {
  PrintProfile(writer, "growthz", ReadProfile(kHeapGrowth));
}
void MallocExtension::GetFragmentationProfile(MallocExtensionWriter* writer) {
  PrintProfile(writer, "fragmentationz", ReadProfile(kFragmentation));
}

bool MallocExtension::GetNumericProperty(const char*, size_t*) { return false; }
bool MallocExtension::SetNumericProperty(const char*, size_t) { return false; }
void MallocExtension::MarkThreadIdle() {}
void MallocExtension::MarkThreadBusy() {}
size_t MallocExtension::ReleaseCPUMemory(int) { return 0; }
SysAllocator* MallocExtension::GetSystemAllocator() { return nullptr; }
void MallocExtension::SetSystemAllocator(SysAllocator*) {}
void MallocExtension::ReleaseToSystem(size_t) {}
void MallocExtension::ReleaseFreeMemory() { ReleaseToSystem(std::numeric_limits<size_t>::max()); }
void MallocExtension::SetMemoryReleaseRate(double) {}
double MallocExtension::GetMemoryReleaseRate() { return -1.0; }
size_t MallocExtension::GetEstimatedAllocatedSize(size_t size) { return size; }

size_t MallocExtension::GetAllocatedSize(const void* p) {
  CHECK(GetOwnership(p) != kNotOwned);
  return 0;
}

MallocExtension::Ownership MallocExtension::GetOwnership(const void*) {
  return kUnknownOwnership;
}

void MallocExtension::GetProperties(StatLevel, std::map<std::string, Property>* result) {
  result->clear();
}

base::Profile* MallocExtension::ReadProfile(ProfileType) { return nullptr; }
MallocExtension::AllocationProfileToken* MallocExtension::StartAllocationProfile() {
  return nullptr;
}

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

bool MallocMemoryStats(int* blocks, size_t* total, int histogram[64]) {
  return MallocExtension::instance()->MallocMemoryStats(blocks, total, histogram);
}

extern "C" {

int MallocExtension_VerifyAllMemory() { return MallocExtension::instance()->VerifyAllMemory(); }
int MallocExtension_VerifyNewMemory(const void* p) {
  return MallocExtension::instance()->VerifyNewMemory(p);
}
int MallocExtension_VerifyArrayNewMemory(const void* p) {
  return MallocExtension::instance()->VerifyArrayNewMemory(p);
}
int MallocExtension_VerifyMallocMemory(const void* p) {
  return MallocExtension::instance()->VerifyMallocMemory(p);
}
int MallocExtension_MallocMemoryStats(int* blocks, size_t* total, int histogram[64]) {
  return MallocExtension::instance()->MallocMemoryStats(blocks, total, histogram);
}
void MallocExtension_GetStats(char* buffer, int length) {
  MallocExtension::instance()->GetStats(buffer, length);
}
int MallocExtension_GetNumericProperty(const char* name, size_t* value) {
  return MallocExtension::instance()->GetNumericProperty(name, value);
}
int MallocExtension_SetNumericProperty(const char* name, size_t value) {
  return MallocExtension::instance()->SetNumericProperty(name, value);
}
void MallocExtension_MarkThreadIdle() { MallocExtension::instance()->MarkThreadIdle(); }
void MallocExtension_MarkThreadBusy() { MallocExtension::instance()->MarkThreadBusy(); }
void MallocExtension_ReleaseFreeMemory() { MallocExtension::instance()->ReleaseFreeMemory(); }
void MallocExtension_ReleaseToSystem(size_t num_bytes) {
  MallocExtension::instance()->ReleaseToSystem(num_bytes);
}
size_t MallocExtension_GetEstimatedAllocatedSize(size_t size) {
  return MallocExtension::instance()->GetEstimatedAllocatedSize(size);
}
size_t MallocExtension_GetAllocatedSize(const void* p) {
  return MallocExtension::instance()->GetAllocatedSize(p);
}
int MallocExtension_GetOwnership(const void* p) {
  return MallocExtension::instance()->GetOwnership(p);
}

}  // extern "C"
