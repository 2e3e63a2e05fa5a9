// Lexical path cleaning: collapses repeated slashes, drops "." elements and
// trailing slashes, and resolves ".." against the element before it, all
// without looking at the file system.
//
//   Plan9_CleanPath("a//b/./c/../d/")   // "a/b/d"
//   Plan9_CleanPath("/../x")            // "/x"
//
// Pure; any thread.
#ifndef UTIL_OS_CORE_CLEAN_PATH_H_
#define UTIL_OS_CORE_CLEAN_PATH_H_

#include <string>

// The cleaned path; "." for a path that cleans to nothing.
std::string Plan9_CleanPath(const std::string& path);

#endif  // UTIL_OS_CORE_CLEAN_PATH_H_
