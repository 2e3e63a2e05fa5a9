// MallocExtension: the system's interface to the memory allocator the
// process runs with. An allocator that can answer questions about its
// blocks registers its own implementation; without one, the process-wide
// default answers every verification with "valid".
//
//   if (!VerifyNewMemory(p)) ...   // p is not a live block from new
//
// Tests that need another answer register an implementation of their own
// with Register and put the previous instance back afterwards.
//
// instance() and Register() may be called from any thread.
#ifndef BASE_MALLOC_EXTENSION_H_
#define BASE_MALLOC_EXTENSION_H_

class MallocExtension {
 public:
  virtual ~MallocExtension();

  // Whether the whole heap is consistent.
  virtual bool VerifyAllMemory();
  // Whether p is a live block from single-object new, array new or malloc.
  virtual bool VerifyNewMemory(const void* p);
  virtual bool VerifyArrayNewMemory(const void* p);
  virtual bool VerifyMallocMemory(const void* p);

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

#endif  // BASE_MALLOC_EXTENSION_H_
