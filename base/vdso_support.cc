#include "base/vdso_support.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/dynamic_annotations.h"
#include "base/logging.h"

// The process's auxiliary vector, when the start-up code of the process
// provides it; otherwise /proc/self/auxv is read.
extern "C" const Elf64_auxv_t* __tavrel_auxv __attribute__((weak));

long sys_getcpu(unsigned* cpu, unsigned* node, void* cache) {
  return syscall(SYS_getcpu, cpu, node, cache);
}

namespace base {

const void* VDSOSupport::vdso_base_ = ElfMemImage::kInvalidBase;
VDSOSupport::GetCpuFn VDSOSupport::getcpu_fn_ = &InitAndGetCPU;

VDSOSupport::VDSOSupport()
    : image_(vdso_base_ == ElfMemImage::kInvalidBase ? Init() : vdso_base_) {}

const void* VDSOSupport::Init() {
  if (vdso_base_ == ElfMemImage::kInvalidBase) {
    if (&__tavrel_auxv != nullptr && __tavrel_auxv != nullptr) {
      for (const Elf64_auxv_t* entry = __tavrel_auxv; entry->a_type != AT_NULL; ++entry) {
        if (entry->a_type == AT_SYSINFO_EHDR) {
          vdso_base_ = reinterpret_cast<const void*>(entry->a_un.a_val);
          break;
        }
      }
    } else {
      int fd = -1;
      if (GetRunningOnValgrind() == 0) {
        do {
          fd = open("/proc/self/auxv", O_RDONLY);
        } while (fd < 0 && errno == EINTR);
      }
      if (fd < 0) {
        // The memory checker's own vDSO cannot be used; nor can an
        // unknown one.
        vdso_base_ = nullptr;
        getcpu_fn_ = &GetCPUViaSyscall;
        return nullptr;
      }
      Elf64_auxv_t entry;
      for (;;) {
        ssize_t n;
        do {
          n = read(fd, &entry, sizeof entry);
        } while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(sizeof entry)) break;
        if (entry.a_type == AT_SYSINFO_EHDR) {
          vdso_base_ = reinterpret_cast<const void*>(entry.a_un.a_val);
          break;
        }
      }
      close(fd);
    }
    if (vdso_base_ == ElfMemImage::kInvalidBase) vdso_base_ = nullptr;
  }
  GetCpuFn fn = &GetCPUViaSyscall;
  if (vdso_base_ != nullptr) {
    VDSOSupport vdso;
    SymbolInfo info;
    if (vdso.LookupSymbol("__vdso_getcpu", "LINUX_2.6", STT_FUNC, &info)) {
      fn = reinterpret_cast<GetCpuFn>(const_cast<void*>(info.address));
    }
  }
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  getcpu_fn_ = fn;
  return vdso_base_;
}

const void* VDSOSupport::SetBase(const void* base) {
  CHECK(base != ElfMemImage::kInvalidBase);
  const void* old_base = vdso_base_;
  vdso_base_ = base;
  image_.Init(base);
  getcpu_fn_ = &InitAndGetCPU;
  return old_base;
}

void VDSOSupport::ForgetBaseForTesting() {
  vdso_base_ = ElfMemImage::kInvalidBase;
  getcpu_fn_ = &InitAndGetCPU;
}

bool VDSOSupport::LookupSymbol(const char* name, const char* version, int type,
                               SymbolInfo* info) const {
  return image_.LookupSymbol(name, version, type, info);
}

bool VDSOSupport::LookupSymbolByAddress(const void* address, SymbolInfo* info) const {
  return image_.LookupSymbolByAddress(address, info);
}

long VDSOSupport::GetCPUViaSyscall(unsigned* cpu, void*, void*) {
  return sys_getcpu(cpu, nullptr, nullptr);
}

long VDSOSupport::InitAndGetCPU(unsigned* cpu, void* cache, void* unused) {
  Init();
  CHECK_NE(getcpu_fn_, &InitAndGetCPU) << "Init() did not set getcpu_fn_";
  return (*getcpu_fn_)(cpu, cache, unused);
}

int GetCPU() {
  unsigned cpu;
  const long ret = (*VDSOSupport::getcpu_fn_)(&cpu, nullptr, nullptr);
  return ret == 0 ? static_cast<int>(cpu) : static_cast<int>(ret);
}

namespace {

// Finds the vDSO while the library is loaded.
struct VDSOInitHelper {
  VDSOInitHelper() { VDSOSupport::Init(); }
} vdso_init_helper;

}  // namespace
}  // namespace base
