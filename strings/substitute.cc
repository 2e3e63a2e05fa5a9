#include "strings/substitute.h"

#include <stdint.h>
#include <string.h>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/escaping.h"
#include "util/vorl/stl_util.h"

// A malformed format is reported at debug-fatal severity: a FATAL-severity
// line that ends the process only while exiting on debug-fatal messages is
// on (base::internal::SetExitOnDFatal).
#define LOG_DFATAL \
  ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::FATAL).stream()

namespace strings {
namespace substitute_internal {

Arg::Arg(const void* value) {
  if (value == nullptr) {
    text_ = "NULL";
    return;
  }
  static const char kHexDigits[] = "0123456789abcdef";
  char* const end = scratch_ + sizeof scratch_;
  char* ptr = end;
  uintptr_t num = reinterpret_cast<uintptr_t>(value);
  do {
    *--ptr = kHexDigits[num & 0xf];
    num >>= 4;
  } while (num != 0);
  *--ptr = 'x';
  *--ptr = '0';
  text_.set(ptr, end - ptr);
}

void SubstituteAndAppendArray(std::string* output, StringPiece format,
                              const StringPiece* args, size_t num_args) {
  // First pass: validate the format and size the result; nothing is
  // written, so a bad format leaves the output as it was.
  size_t size = 0;
  const stringpiece_ssize_type n = format.size();
  for (stringpiece_ssize_type i = 0; i < n; ++i) {
    if (format[i] != '$') {
      ++size;
      continue;
    }
    if (i + 1 >= n) {
      LOG_DFATAL << "Invalid strings::Substitute() format string: \""
                  << CEscape(format) << "\".";
      return;
    }
    const char next = format[i + 1];
    if (ascii_isdigit(next)) {
      const size_t index = static_cast<size_t>(next - '0');
      if (index >= num_args) {
        LOG_DFATAL << "strings::Substitute format string invalid: asked for "
                       "\"$"
                    << index << "\", but only " << num_args
                    << " args were given.  Full format string was: \""
                    << CEscape(format) << "\".";
        return;
      }
      size += static_cast<size_t>(args[index].size());
      ++i;
    } else if (next == '$') {
      ++size;
      ++i;
    } else {
      LOG_DFATAL << "Invalid strings::Substitute() format string: \""
                  << CEscape(format) << "\".";
      return;
    }
  }
  if (size == 0) return;

  // Second pass: write at the old end.
  const size_t original_size = output->size();
  STLStringResizeUninitialized(output, original_size + size);
  char* target = output->data() + original_size;
  for (stringpiece_ssize_type i = 0; i < n; ++i) {
    if (format[i] != '$') {
      *target++ = format[i];
      continue;
    }
    const char next = format[i + 1];
    ++i;
    if (ascii_isdigit(next)) {
      const StringPiece src = args[next - '0'];
      if (!src.empty()) {
        memcpy(target, src.data(), static_cast<size_t>(src.size()));
      }
      target += src.size();
    } else {
      *target++ = '$';
    }
  }
  // target never lies before the data, so the mixed-sign comparison of the
  // check's text is exact.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
  CHECK(target - output->data() == output->size());
#pragma GCC diagnostic pop
}

}  // namespace substitute_internal
}  // namespace strings
