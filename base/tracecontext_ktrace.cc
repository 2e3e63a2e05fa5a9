#include "base/tracecontext_ktrace.h"

#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/raw_logging.h"
#include "base/stringprintf.h"

DEFINE_bool(rpc_add_ktrace_annotations, false,
            "Make extra system calls when sending and receiving messages so that ktrace can "
            "easily get timestamps for message activity. Put each new hash/name into stderr "
            "once.");
DEFINE_bool(rpc_add_ktrace_clear_once, true, "Clear all new hash/name bits.");
DEFINE_bool(rpc_add_ktrace_set_once, false, "Set all new hash/name bits.");

namespace base {
namespace ktrace {
namespace {

long DefaultSyscall(long number, long argument) { return syscall(number, argument); }

std::atomic<MarkSyscall> mark_syscall{&DefaultSyscall};

// One bit per name code: set once the code's name has been printed.
// Unlocked: a racing print or clear is harmless.
uint32 printed_names[65536 / 32];

void WriteToStderr(const char* text) { base_raw_logging::SafeWriteToStderr(text, strlen(text)); }

}  // namespace

uint32 PackSizeTo16(uint32 size) {
  if (size < 0x6000) return size;
  const int e = 31 - __builtin_clz(size);
  const uint32 m = (size >> (e - 3)) & 7;
  return ((static_cast<uint32>(e) * 8 + m) << 8) + (size & 0xFF);
}

uint32 UnPackSizeFrom16(uint32 code) {
  if (code < 0x6000) return code;
  const uint32 h = code >> 8;
  const uint32 e = h / 8;
  return ((8 + (h % 8)) << (e - 3)) | (code & 0xFF);
}

uint32 PackNameTo16(const char* name) {
  uint32 h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    h = (((h << 5) | (h >> 11)) ^ *p) & 0xFFFF;
  }
  if (FLAGS_rpc_add_ktrace_clear_once) {
    WriteToStderr("PackNameTo16=clear once\n");
    LOG(INFO) << "PackNameTo16=clear once";
    for (uint32& word : printed_names) __atomic_store_n(&word, 0, __ATOMIC_RELAXED);
    FLAGS_rpc_add_ktrace_clear_once = false;
  }
  if (FLAGS_rpc_add_ktrace_set_once) {
    WriteToStderr("PackNameTo16=set once\n");
    LOG(INFO) << "PackNameTo16=set once";
    for (uint32& word : printed_names) __atomic_store_n(&word, ~0u, __ATOMIC_RELAXED);
    FLAGS_rpc_add_ktrace_set_once = false;
  }
  uint32* word = &printed_names[h / 32];
  const uint32 bit = 1u << (h % 32);
  if ((__atomic_load_n(word, __ATOMIC_RELAXED) & bit) == 0) {
    __atomic_fetch_or(word, bit, __ATOMIC_RELAXED);
    WriteToStderr(StringPrintf("PackNameTo16 %u;%s\n", h, name).c_str());
    LOG(INFO) << "PackNameTo16 " << h << ";" << name;
  }
  return h;
}

void EmitMark(int code, std::initializer_list<uint64> values) {
  const MarkSyscall call = mark_syscall.load(std::memory_order_relaxed);
  call(SYS_getppid, code);
  for (const uint64 value : values) call(SYS_getpid, static_cast<long>(value));
}

void SetMarkSyscallForTesting(MarkSyscall syscall) {
  mark_syscall.store(syscall != nullptr ? syscall : &DefaultSyscall, std::memory_order_relaxed);
}

}  // namespace ktrace
}  // namespace base
