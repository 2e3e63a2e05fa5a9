#include "strings/wordwrap.h"

#include "base/logging.h"
#include "strings/ascii_ctype.h"

namespace strings {

void WordWrap(StringPiece text, int width, std::vector<StringPiece>* lines) {
  CHECK_GT(width, 0);
  const char* const end = text.data() + text.size();
  const char* line_start = text.data();
  const char* break_candidate = line_start;  // last whitespace seen
  for (const char* p = line_start; p < end; ++p) {
    if (*p == '\n') {
      if (p > line_start) lines->emplace_back(line_start, p - line_start);
      line_start = p + 1;
      break_candidate = line_start;
    } else if (p - line_start >= width) {
      if (break_candidate > line_start) {
        lines->emplace_back(line_start, break_candidate - line_start);
        line_start = break_candidate + 1;
      } else {
        lines->emplace_back(line_start, p - line_start);
        line_start = p;
      }
      break_candidate = line_start;
    } else if (ascii_isspace(*p)) {
      break_candidate = p;
    }
  }
  if (end > line_start) lines->emplace_back(line_start, end - line_start);
}

}  // namespace strings
