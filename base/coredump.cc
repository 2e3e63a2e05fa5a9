#include "base/coredump.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/core_pipeline.h"
#include "base/elfcore.h"
#include "base/elfcore_dump.h"
#include "base/failure_flags.h"
#include "base/linuxthreads.h"
#include "base/raw_syscalls.h"

static_assert(sizeof(CoreDumpParameters) == 64, "the record is 64 bytes");
static_assert(offsetof(CoreDumpParameters, max_length) == 16);
static_assert(offsetof(CoreDumpParameters, note_count) == 48);
static_assert(offsetof(CoreDumpParameters, file_mode) == 52);
static_assert(offsetof(CoreDumpParameters, max_dirty_bytes) == 56);

namespace {

CoreDumpParameters default_core_params;
int default_core_params_set = 0;

bool Has(const CoreDumpParameters* params, size_t field_end) {
  return params->size >= field_end;
}

// Stores the registers of the calling frame into frame, in the order of
// the kernel's general registers; rip points just after the capture, rax
// holds frame. Inlined so that the values are the entry point's own.
__attribute__((always_inline)) inline void CaptureRegisters(CoreDumpFrame* frame) {
  asm volatile(
      "movq %%r15, 0x00(%%rax)\n"
      "movq %%r14, 0x08(%%rax)\n"
      "movq %%r13, 0x10(%%rax)\n"
      "movq %%r12, 0x18(%%rax)\n"
      "movq %%rbp, 0x20(%%rax)\n"
      "movq %%rbx, 0x28(%%rax)\n"
      "movq %%r11, 0x30(%%rax)\n"
      "movq %%r10, 0x38(%%rax)\n"
      "movq %%r9, 0x40(%%rax)\n"
      "movq %%r8, 0x48(%%rax)\n"
      "movq %%rax, 0x50(%%rax)\n"
      "movq %%rcx, 0x58(%%rax)\n"
      "movq %%rdx, 0x60(%%rax)\n"
      "movq %%rsi, 0x68(%%rax)\n"
      "movq %%rdi, 0x70(%%rax)\n"
      "leaq 1f(%%rip), %%rcx\n"
      "1:\n"
      "movq %%rcx, 0x80(%%rax)\n"
      "movl %%cs, %%ecx\n"
      "movq %%rcx, 0x88(%%rax)\n"
      "subq $128, %%rsp\n"  // keeps the red zone intact
      "pushfq\n"
      "popq %%rcx\n"
      "addq $128, %%rsp\n"
      "movq %%rcx, 0x90(%%rax)\n"
      "movq %%rsp, 0x98(%%rax)\n"
      "movl %%ss, %%ecx\n"
      "movq %%rcx, 0xa0(%%rax)\n"
      "movl %%ds, %%ecx\n"
      "movq %%rcx, 0xb8(%%rax)\n"
      "movl %%es, %%ecx\n"
      "movq %%rcx, 0xc0(%%rax)\n"
      "movl %%fs, %%ecx\n"
      "movq %%rcx, 0xc8(%%rax)\n"
      "movl %%gs, %%ecx\n"
      "movq %%rcx, 0xd0(%%rax)\n"
      :
      : "a"(frame)
      : "rcx", "memory", "cc");
}

// flags, or 0 when the record ends before it.
int ParamFlags(const CoreDumpParameters* params) {
  return params->size >= offsetof(CoreDumpParameters, flags) + sizeof(params->flags)
             ? params->flags
             : 0;
}

int GetCoreDumpFunction(CoreDumpFrame* frame, const CoreDumpParameters* params) {
  return ListAllProcessThreadsConserveStack(frame, InternalGetCoreDump, params,
                                            static_cast<const char*>(nullptr), -1,
                                            static_cast<const char*>(getenv("PATH")));
}

int WriteCoreDumpFunction(CoreDumpFrame* frame, const CoreDumpParameters* params,
                          const char* file_name, int fd) {
  return ListAllProcessThreadsConserveStack(frame, InternalGetCoreDump, params, file_name, fd,
                                            static_cast<const char*>(getenv("PATH")));
}

}  // namespace

extern "C" {

void ClearCoreDumpParametersInternal(CoreDumpParameters* params, size_t size) {
  memset(params, 0, size);
  params->size = size;
  if (size >= offsetof(CoreDumpParameters, compressors)) params->max_length = ~uint64_t{0};
  if (size >= offsetof(CoreDumpParameters, max_dirty_bytes)) params->file_mode = 0600;
}

size_t SetDefaultCoreDumpParametersInternal(const CoreDumpParameters* params,
                                            size_t size) {
  const size_t n = size < sizeof default_core_params ? size : sizeof default_core_params;
  memset(&default_core_params, 0, sizeof default_core_params);
  memcpy(&default_core_params, params, n);
  default_core_params.size = n;
  default_core_params_set = 1;
  return n;
}

void GetDefaultCoreDumpParametersInternal(CoreDumpParameters* out, size_t size) {
  if (default_core_params_set) {
    const size_t n = default_core_params.size < size ? default_core_params.size : size;
    memset(out, 0, size);
    memcpy(out, &default_core_params, n);
    out->size = n;
  } else {
    ClearCoreDumpParametersInternal(out, size);
  }
}

int SetCoreDumpLimitedByPriority(CoreDumpParameters* params, size_t limit) {
  if (!Has(params, offsetof(CoreDumpParameters, selected_compressor))) abort();
  if (((params->flags & 1) && !(params->flags & 2)) || params->compressors != nullptr) {
    errno = EINVAL;
    return -1;
  }
  params->flags |= 3;
  params->max_length = limit;
  return 0;
}

int SetCoreDumpLimited(CoreDumpParameters* params, size_t limit) {
  if (!Has(params, offsetof(CoreDumpParameters, compressors))) abort();
  if (params->flags & 2) {
    errno = EINVAL;
    return -1;
  }
  params->flags |= 1;
  params->max_length = limit;
  return 0;
}

int SetCoreDumpCompressed(CoreDumpParameters* params, const CoredumperCompressor* compressors,
                          const CoredumperCompressor** selected_compressor) {
  if (!Has(params, offsetof(CoreDumpParameters, notes))) abort();
  if (params->flags & 2) {
    errno = EINVAL;
    return -1;
  }
  params->compressors = compressors;
  params->selected_compressor = selected_compressor;
  return 0;
}

int SetCoreDumpNotes(CoreDumpParameters* params, const CoredumperNote* notes, int note_count) {
  if (!Has(params, offsetof(CoreDumpParameters, file_mode))) abort();
  params->notes = notes;
  params->note_count = note_count;
  return 0;
}

int SetCoreDumpFileMode(CoreDumpParameters* params, int mode) {
  if (!Has(params, offsetof(CoreDumpParameters, max_dirty_bytes))) abort();
  params->file_mode = mode;
  return 0;
}

size_t CopyCoreDumpParameters(const CoreDumpParameters* source, size_t source_size,
                              CoreDumpParameters* target, size_t target_size) {
  const size_t n = source_size < target_size ? source_size : target_size;
  memset(target, 0, target_size);
  memcpy(target, source, n);
  target->size = n;
  return n;
}

// Each entry point captures its own registers, errno and thread id first,
// then lists the threads with the core-dump callback.
#define CAPTURE_CORE_DUMP_FRAME(frame) \
  CoreDumpFrame frame;                 \
  memset(&frame, 0, sizeof(frame));    \
  CaptureRegisters(&frame);            \
  frame.errno_value = errno;           \
  frame.tid = sys_gettid()

int GetCoreDump() {
  CAPTURE_CORE_DUMP_FRAME(frame);
  CoreDumpParameters params;
  ClearCoreDumpParametersInternal(&params, sizeof(params));
  return GetCoreDumpFunction(&frame, &params);
}

int GetCoreDumpWith(const CoreDumpParameters* params) {
  CAPTURE_CORE_DUMP_FRAME(frame);
  if ((ParamFlags(params) & 3) != 0) {
    errno = EINVAL;
    return -1;
  }
  return GetCoreDumpFunction(&frame, params);
}

int GetCompressedCoreDump(const CoredumperCompressor* compressors,
                          const CoredumperCompressor** selected_compressor) {
  CAPTURE_CORE_DUMP_FRAME(frame);
  CoreDumpParameters params;
  ClearCoreDumpParametersInternal(&params, sizeof(params));
  SetCoreDumpCompressed(&params, compressors, selected_compressor);
  return GetCoreDumpFunction(&frame, &params);
}

int WriteCoreDump(const char* file_name) {
  CAPTURE_CORE_DUMP_FRAME(frame);
  CoreDumpParameters params;
  GetDefaultCoreDumpParametersInternal(&params, sizeof(params));
  return WriteCoreDumpFunction(&frame, &params, file_name, -1);
}

int WriteCoreDumpWith(const CoreDumpParameters* params, const char* file_name) {
  CAPTURE_CORE_DUMP_FRAME(frame);
  return WriteCoreDumpFunction(&frame, params, file_name, -1);
}

int WriteCoreDumpToFD(const CoreDumpParameters* params, int fd) {
  CAPTURE_CORE_DUMP_FRAME(frame);
  return WriteCoreDumpFunction(&frame, params, nullptr, fd);
}

int WriteCoreDumpLimited(const char* file_name, size_t max_length) {
  CAPTURE_CORE_DUMP_FRAME(frame);
  CoreDumpParameters params;
  GetDefaultCoreDumpParametersInternal(&params, sizeof(params));
  SetCoreDumpLimited(&params, max_length);
  return WriteCoreDumpFunction(&frame, &params, file_name, -1);
}

int WriteCoreDumpLimitedByPriority(const char* file_name, size_t max_length) {
  CAPTURE_CORE_DUMP_FRAME(frame);
  CoreDumpParameters params;
  GetDefaultCoreDumpParametersInternal(&params, sizeof(params));
  SetCoreDumpLimitedByPriority(&params, max_length);
  return WriteCoreDumpFunction(&frame, &params, file_name, -1);
}

int WriteCompressedCoreDump(const char* file_name, size_t max_length,
                            const CoredumperCompressor* compressors,
                            const CoredumperCompressor** selected_compressor) {
  CAPTURE_CORE_DUMP_FRAME(frame);
  CoreDumpParameters params;
  GetDefaultCoreDumpParametersInternal(&params, sizeof(params));
  SetCoreDumpCompressed(&params, compressors, selected_compressor);
  SetCoreDumpLimited(&params, max_length);
  return WriteCoreDumpFunction(&frame, &params, file_name, -1);
}

}  // extern "C"

namespace base {

void DetermineUserspaceCorefilePath(int pid, char* buffer, int size) {
  if (FLAGS_userspace_coredumper_pattern.empty()) {
    if (FLAGS_userspace_coredumper_file_includes_pid) {
      snprintf(buffer, size, "core.%05u", static_cast<unsigned>(pid));
    } else {
      snprintf(buffer, size, "core");
    }
    return;
  }
  TranslateCorePattern(pid, FLAGS_userspace_coredumper_pattern, buffer, size);
}

void TranslateCorePattern(int pid, const std::string& pattern, char* buffer,
                          int size) {
  int out = 0;
  for (size_t i = 0; i < pattern.size() && out < size - 1; ++i) {
    if (pattern[i] != '%') {
      buffer[out++] = pattern[i];
      continue;
    }
    if (++i == pattern.size()) break;
    if (pattern[i] == '%') {
      buffer[out++] = '%';
    } else if (pattern[i] == 'p') {
      const int n = snprintf(buffer + out, size - out, "%d", pid);
      out += n;
    }
  }
  if (out > size - 1) out = size - 1;
  if (out >= 0) buffer[out] = '\0';
}

}  // namespace base
