#include "util/glob/glob.h"

#include <string.h>

#include "strings/charset.h"
#include "strings/escaping.h"

namespace util {

namespace {

// Writes the bracket expression glob[open, close], close being its "]".
void AppendBracket(StringPiece glob, size_t open, size_t close, std::string* out) {
  size_t k = open + 1;
  out->push_back('[');
  const bool negated = k < close && glob[k] == '!';
  if (negated) {
    // A negated class never matches "/".
    out->append("^/");
    ++k;
  }
  while (k < close) {
    const char c = glob[k];
    if (c == '[' && k + 1 < close && glob[k + 1] == ':') {
      // Cannot open a character-class name.
      out->append("[-[");
      ++k;
    } else if (k + 2 < close && glob[k + 1] == '-') {
      const char lo = glob[k];
      const char hi = glob[k + 2];
      if (negated || lo > '/' || hi < '/') {
        out->push_back(lo);
        out->push_back('-');
        out->push_back(hi);
      } else {
        // The range covers "/": split it around.
        if (lo < '/') {
          out->push_back(lo);
          out->append("-.");
        }
        if (hi > '/') {
          out->append("0-");
          out->push_back(hi);
        }
      }
      k += 3;
    } else {
      if (c != '/') out->push_back(c);
      ++k;
    }
  }
  out->push_back(']');
}

}  // namespace

std::string GlobToRegexp(StringPiece glob, const GlobOptions& options) {
  std::string excluded;
  if (!options.match_leading_dot) excluded.push_back('.');
  if (!options.match_leading_underscore) excluded.push_back('_');
  const bool exclude = !excluded.empty();

  std::string out = "^";
  const size_t n = glob.size();
  size_t i = 0;
  while (i < n) {
    const char c = glob[i];
    const bool component_start = i == 0 || glob[i - 1] == '/';
    if (c == '*' && options.double_star && i + 1 < n && glob[i + 1] == '*') {
      out.append(component_start && exclude ? "(?:[^" + excluded + "].*)?" : ".*");
      i += 2;
      continue;
    }
    switch (c) {
      case '*':
        out.append(component_start && exclude ? "(?:[^" + excluded + "/][^/]*|)" : "[^/]*");
        break;
      case '?':
        out.append(component_start && exclude ? "[^" + excluded + "/]" : "[^/]");
        break;
      case '[': {
        // The character right after "[" is not searched: "[]" is literal.
        size_t close = std::string::npos;
        for (size_t k = i + 2; k < n; ++k) {
          if (glob[k] == ']') {
            close = k;
            break;
          }
        }
        if (close == std::string::npos) {
          out.append("\\[");
        } else {
          AppendBracket(glob, i, close, &out);
          i = close;
        }
        break;
      }
      case '\\':
        if (i + 1 == n) {
          out.append("\\\\");
        } else {
          out.push_back('\\');
          out.push_back(glob[i + 1]);
          ++i;
        }
        break;
      case '$': case '(': case ')': case '+': case '.': case '^': case '{': case '|': case '}':
        out.push_back('\\');
        out.push_back(c);
        break;
      default:
        out.push_back(c);
        break;
    }
    ++i;
  }
  out.push_back('$');
  return out;
}

void ExpandBraces(StringPiece pattern, std::vector<std::string>* out) {
  std::vector<StringPiece> alternatives;
  int depth = 0;
  size_t prefix_end = 0;
  size_t piece_start = 0;
  size_t suffix_start = static_cast<size_t>(pattern.size());
  bool closed = false;
  const size_t n = static_cast<size_t>(pattern.size());
  for (size_t i = 0; i < n && !closed; ++i) {
    const char c = pattern[i];
    if (c == '{') {
      if (depth == 0) {
        prefix_end = i;
        piece_start = i + 1;
      }
      ++depth;
    } else if (c == ',' && depth == 1) {
      alternatives.push_back(pattern.substr(piece_start, i - piece_start));
      piece_start = i + 1;
    } else if (c == '}' && depth > 0) {
      if (--depth == 0) {
        alternatives.push_back(pattern.substr(piece_start, i - piece_start));
        suffix_start = i + 1;
        closed = true;
      }
    }
  }
  if (!closed && depth > 0) {
    // An unclosed brace: the rest is the last alternative.
    alternatives.push_back(pattern.substr(piece_start));
  }
  if (alternatives.empty()) {
    out->push_back(pattern.ToString());
    return;
  }
  const StringPiece prefix = pattern.substr(0, prefix_end);
  const StringPiece suffix = pattern.substr(suffix_start);
  for (const StringPiece& alternative : alternatives) {
    std::string expanded = prefix.ToString();
    expanded.append(alternative.data(), alternative.size());
    expanded.append(suffix.data(), suffix.size());
    ExpandBraces(expanded, out);
  }
}

std::string GlobEscape(StringPiece text) {
  static const strings::CharSet kSpecial("*?[\\");
  return strings::BackslashEscape(text, kSpecial);
}

}  // namespace util
