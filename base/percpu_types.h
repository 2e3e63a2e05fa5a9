// PerCpuSlab: a per-CPU stack of pointers. Each CPU has its own slab, a
// bounded array with a count; a thread pushes to and pops from the slab of
// the CPU it runs on without locks or atomic instructions (per-CPU
// restartable sequences, or the slab slow lock in slow mode).
//
//   PerCpuSlab slab;
//   for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, NewSlab(64));
//   if (!slab.Push(item)) ... full ...
//   void* item = slab.Pop();   // null when empty
//
// The usable capacity of each CPU's slab can be grown and shrunk up to its
// fixed size, and a CPU's slab can be replaced whole. Every CPU on which a
// push or pop can run must have a slab installed; the slabs' memory belongs
// to whoever installs them. Thread-safe as described per operation.
#ifndef BASE_PERCPU_TYPES_H_
#define BASE_PERCPU_TYPES_H_

#include <cstdint>

#include "base/percpu.h"

namespace base {
namespace subtle {
namespace percpu {

class PerCpuSlab {
 public:
  // One CPU's slab. The restartable sequences depend on the positions of
  // these words.
  struct Slab {
    int64_t end;      // a push succeeds while current < end
    int64_t current;  // items held, at items[0 .. current - 1]
    int64_t max;      // capacity of items; end never grows above it
    void* items[];    // max entries; the top of the stack is items[current - 1]
  };

  // Every CPU's slab starts null.
  PerCpuSlab() : handle_(AllocHandle()) {}
  ~PerCpuSlab() { FreeHandle(handle_); }
  PerCpuSlab(const PerCpuSlab&) = delete;
  PerCpuSlab& operator=(const PerCpuSlab&) = delete;

  // Pushes item on the calling CPU's slab; false when it is full.
  bool Push(void* item) {
    if (IsFast()) {
      return RseqFunction_PerCpuSlab_Push(IntFromHandle(handle_), item) >= 0;
    }
    return PushSlow(item);
  }
  // Pops the top item of the calling CPU's slab, or null when it is empty.
  void* Pop() {
    if (IsFast()) return RseqFunction_PerCpuSlab_Pop(IntFromHandle(handle_));
    return PopSlow();
  }

  // The slow-mode forms, under the CPU's slab slow lock with every signal
  // blocked. A null item is fatal here (the fast push does not check, and
  // a null popped later reads as an empty slab).
  bool PushSlow(void* item);
  void* PopSlow();

  Slab* GetSlab(int cpu) const;
  // Installs slab for cpu and returns the previous one (null at first).
  // After it returns no push or pop still works on the old slab.
  Slab* ReplaceSlab(int cpu, Slab* slab);
  // Raise (lower) cpu's end by up to n, within max (not below current);
  // the number by which it moved. 0 when called from another CPU.
  int Grow(int cpu, int n);
  int Shrink(int cpu, int n);

  Handle handle() const { return handle_; }

 private:
  int MoveEnd(int cpu, int n, bool grow);

  const Handle handle_;
};

}  // namespace percpu
}  // namespace subtle
}  // namespace base

#endif  // BASE_PERCPU_TYPES_H_
