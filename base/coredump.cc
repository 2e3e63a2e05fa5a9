#include "base/coredump.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/failure_flags.h"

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

// TODO: both writers wait for the thread lister and the ELF core writer,
// which come with the issue of user-space core dumps; until then a
// user-space core cannot be written and the kernel's core stays in force.
int WriteCoreDumpWith(const CoreDumpParameters*, const char*) {
  errno = ENOSYS;
  return -1;
}

int WriteCoreDumpToFD(const CoreDumpParameters*, int) {
  errno = ENOSYS;
  return -1;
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
