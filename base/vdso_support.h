// The kernel's virtual shared object (vDSO): where it is mapped, its
// symbols, and the fast query of the CPU the calling thread runs on.
//
//   int cpu = base::GetCPU();
//   base::VDSOSupport vdso;
//   base::ElfMemImage::SymbolInfo info;
//   if (vdso.LookupSymbolByAddress(pc, &info)) ... info.name ...
//
// The image is found once, at load time, from the auxiliary vector; the
// getcpu function is resolved to the vDSO's __vdso_getcpu, or the system
// call when there is none. Lock-free: racing initialisations store equal
// values.
#ifndef BASE_VDSO_SUPPORT_H_
#define BASE_VDSO_SUPPORT_H_

#include "base/elf_mem_image.h"

namespace base {

class VDSOSupport {
 public:
  typedef ElfMemImage::SymbolInfo SymbolInfo;
  typedef ElfMemImage::SymbolIterator SymbolIterator;

  // The shape of getcpu: 0 on success with the CPU in *cpu.
  typedef long (*GetCpuFn)(unsigned* cpu, void* cache, void* unused);

  VDSOSupport();

  bool IsPresent() const { return image_.IsPresent(); }
  SymbolIterator begin() const { return image_.begin(); }
  SymbolIterator end() const { return image_.end(); }

  bool LookupSymbol(const char* name, const char* version, int type,
                    SymbolInfo* info) const;
  bool LookupSymbolByAddress(const void* address, SymbolInfo* info) const;

  // Uses the image at base (null: none) from now on and resolves getcpu
  // again on its next call; returns the previous base. base must not be
  // ElfMemImage::kInvalidBase.
  const void* SetBase(const void* base);

  // Finds the vDSO and resolves getcpu_fn_; returns the vDSO's base, or
  // null when the process has none.
  static const void* Init();

  // For tests: forgets the vDSO, so that the next Init looks for it again
  // and the next CPU query resolves getcpu again.
  static void ForgetBaseForTesting();

  // The getcpu function in use; starts as InitAndGetCPU.
  static GetCpuFn getcpu_fn_;

 private:
  static long InitAndGetCPU(unsigned* cpu, void* cache, void* unused);
  static long GetCPUViaSyscall(unsigned* cpu, void* cache, void* unused);

  // The vDSO's ELF header; kInvalidBase until looked for, null when absent.
  static const void* vdso_base_;

  ElfMemImage image_;
};

// The CPU the calling thread runs on, or the getcpu function's non-zero
// error result.
int GetCPU();

}  // namespace base

// The getcpu system call made directly: 0, or -1 with errno set.
long sys_getcpu(unsigned* cpu, unsigned* node, void* cache);

#endif  // BASE_VDSO_SUPPORT_H_
