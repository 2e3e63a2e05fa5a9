#include "corevane/api/base/kernel_entry.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace corevane {
namespace api {
namespace base {
namespace internal {

AtomicWord kernel_entry_word = 0;

void SetKernelEntry(const KernelEntry* entry) {
  ::base::subtle::Release_Store(&kernel_entry_word,
                                reinterpret_cast<AtomicWord>(entry));
}

int FormatKernelPath(char* buffer, size_t size, const char* format, ...) {
  const KernelEntry* entry = GetKernelEntry();
  const char* root = entry != nullptr && entry->root != nullptr ? entry->root : "";
  const size_t root_length = strlen(root);
  size_t used = 0;
  if (size > 0) {
    used = root_length < size - 1 ? root_length : size - 1;
    memcpy(buffer, root, used);
    buffer[used] = '\0';
  }
  va_list args;
  va_start(args, format);
  const int rest = vsnprintf(buffer + used, size - used, format, args);
  va_end(args);
  if (rest < 0) return rest;
  return static_cast<int>(root_length) + rest;
}

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane
