#include "strings/join.h"

#include <sstream>
#include <vector>

#include "strings/wordwrap.h"

namespace strings {
namespace internal {

void AppendStreamed(std::string* out,
                    void (*write)(std::ostream& os, const void* value),
                    const void* value) {
  std::ostringstream stream;
  write(stream, value);
  out->append(stream.str());
}

}  // namespace internal

void WordWrapAndJoin(StringPiece text, int width, const char* separator,
                     std::string* out) {
  std::vector<StringPiece> lines;
  WordWrap(text, width, &lines);
  *out = Join(lines, separator);
}

}  // namespace strings
