// Shell-style file-name patterns for the file layer: a glob becomes an
// anchored regular expression (matched by the caller's regular-expression
// engine), brace alternatives expand into separate patterns, and literal
// text can be escaped so that it matches itself.
//
//   std::string re = util::GlobToRegexp("*.txt", util::GlobOptions());
//   // re == "^(?:[^./][^/]*|)\.txt$"
//   std::vector<std::string> names;
//   util::ExpandBraces("log.{1,2}", &names);   // "log.1", "log.2"
//
// Pure functions; any thread.
#ifndef UTIL_GLOB_GLOB_H_
#define UTIL_GLOB_GLOB_H_

#include <string>
#include <vector>

#include "strings/stringpiece.h"

namespace util {

struct GlobOptions {
  // A wildcard that begins a path component may match a leading ".".
  bool match_leading_dot = false;
  // A wildcard that begins a path component may match a leading "_".
  bool match_leading_underscore = true;
  // "**" matches across directory separators.
  bool double_star = false;
};

// The regular expression of glob; it begins with "^" and ends with "$".
std::string GlobToRegexp(StringPiece glob, const GlobOptions& options);

// Appends every expansion of the brace groups of pattern to out, leftmost
// group varying slowest; out is not cleared.
void ExpandBraces(StringPiece pattern, std::vector<std::string>* out);

// text with a backslash before each "*", "?", "[" and "\".
std::string GlobEscape(StringPiece text);

}  // namespace util

#endif  // UTIL_GLOB_GLOB_H_
