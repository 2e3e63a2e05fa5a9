// MallocExtension: the system's interface to the memory allocator the
// process runs with: block verification, statistics text and numeric
// properties, heap, growth and fragmentation profiles, release of free
// memory, ownership and size queries. An allocator that can answer
// registers its own implementation; without one, the process-wide default
// answers everything harmlessly ("valid", "not supported", 0, null).
//
//   if (!VerifyNewMemory(p)) ...   // p is not a live block from new
//   MallocExtension::instance()->GetHeapSample(&writer);
//
// Tests that need another answer register an implementation of their own
// with Register and put the previous instance back afterwards.
//
// instance() and Register() may be called from any thread.
#ifndef BASE_MALLOC_EXTENSION_H_
#define BASE_MALLOC_EXTENSION_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace base {
class Profile;
}  // namespace base

class SysAllocator;

// Where the profile operations write their text.
class MallocExtensionWriter {
 public:
  virtual ~MallocExtensionWriter() {}
  virtual void Write(const char* text, int length) = 0;
};

class MallocExtension {
 public:
  enum ProfileType { kHeapSample = 0, kHeapGrowth = 1, kFragmentation = 2 };
  enum Ownership { kUnknownOwnership = 0, kOwned = 1, kNotOwned = 2 };
  // How much GetProperties reports; 0 is the summary level.
  enum StatLevel { kSummary = 0, kDetailed = 1 };

  // A numeric property and, for histograms, its buckets.
  struct Property {
    struct Bucket {
      size_t lower_bound;
      size_t upper_bound;
      size_t value;
    };
    size_t value = 0;
    std::vector<Bucket> buckets;
  };

  // Handed out, owned by the caller, by StartAllocationProfile.
  class AllocationProfileToken {
   public:
    virtual ~AllocationProfileToken() {}
  };

  virtual ~MallocExtension();

  // Whether the whole heap is consistent.
  virtual bool VerifyAllMemory();
  // Whether p is a live block from single-object new, array new or malloc.
  virtual bool VerifyNewMemory(const void* p);
  virtual bool VerifyArrayNewMemory(const void* p);
  virtual bool VerifyMallocMemory(const void* p);
  // histogram has 64 entries.
  virtual bool MallocMemoryStats(int* blocks, size_t* total, int histogram[64]);
  // A NUL-terminated statistics text of at most length bytes; length > 0.
  virtual void GetStats(char* buffer, int length);
  virtual void GetHeapSample(MallocExtensionWriter* writer);
  virtual void GetHeapGrowthStacks(MallocExtensionWriter* writer);
  virtual void GetFragmentationProfile(MallocExtensionWriter* writer);
  virtual bool GetNumericProperty(const char* name, size_t* value);
  virtual bool SetNumericProperty(const char* name, size_t value);
  virtual void MarkThreadIdle();
  virtual void MarkThreadBusy();
  virtual size_t ReleaseCPUMemory(int cpu);
  virtual SysAllocator* GetSystemAllocator();
  virtual void SetSystemAllocator(SysAllocator* allocator);
  virtual void ReleaseToSystem(size_t num_bytes);
  virtual void ReleaseFreeMemory();
  virtual void SetMemoryReleaseRate(double rate);
  virtual double GetMemoryReleaseRate();
  virtual size_t GetEstimatedAllocatedSize(size_t size);
  // p must not be known as not owned.
  virtual size_t GetAllocatedSize(const void* p);
  virtual Ownership GetOwnership(const void* p);
  virtual void GetProperties(StatLevel level, std::map<std::string, Property>* result);
  // Owned by the caller; null when not supported.
  virtual base::Profile* ReadProfile(ProfileType type);
  virtual AllocationProfileToken* StartAllocationProfile();

  // The registered implementation (the default one until another is
  // registered). Never null.
  static MallocExtension* instance();

  // Makes implementation the registered one; ignored under Valgrind, where
  // the default stays. The caller keeps ownership.
  static void Register(MallocExtension* implementation);
};

// True under Valgrind; otherwise the registered extension's answer.
bool VerifyAllMemory();
bool VerifyNewMemory(const void* p);
bool VerifyArrayNewMemory(const void* p);
bool VerifyMallocMemory(const void* p);
// The registered extension's statistics (no Valgrind test).
bool MallocMemoryStats(int* blocks, size_t* total, int histogram[64]);

// C forwarders to instance(); bool results as int.
extern "C" {
int MallocExtension_VerifyAllMemory();
int MallocExtension_VerifyNewMemory(const void* p);
int MallocExtension_VerifyArrayNewMemory(const void* p);
int MallocExtension_VerifyMallocMemory(const void* p);
int MallocExtension_MallocMemoryStats(int* blocks, size_t* total, int histogram[64]);
void MallocExtension_GetStats(char* buffer, int length);
int MallocExtension_GetNumericProperty(const char* name, size_t* value);
int MallocExtension_SetNumericProperty(const char* name, size_t value);
void MallocExtension_MarkThreadIdle();
void MallocExtension_MarkThreadBusy();
void MallocExtension_ReleaseFreeMemory();
void MallocExtension_ReleaseToSystem(size_t num_bytes);
size_t MallocExtension_GetEstimatedAllocatedSize(size_t size);
size_t MallocExtension_GetAllocatedSize(const void* p);
int MallocExtension_GetOwnership(const void* p);
}

#endif  // BASE_MALLOC_EXTENSION_H_
