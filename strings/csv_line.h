// Writing one CSV record: columns that hold the delimiter or a double
// quote, or that begin or end with whitespace, are quoted with their
// double quotes doubled; the others are copied.
//
//   std::string line = JoinCSVLine({"a", "b,c"});   // a,"b,c"
//
// Pure functions; any thread.
#ifndef STRINGS_CSV_LINE_H_
#define STRINGS_CSV_LINE_H_

#include <string>
#include <vector>

// *output must be non-null and empty (both CHECKed).
void JoinCSVLineWithDelimiter(const std::vector<std::string>& columns,
                              char delimiter, std::string* output);
void JoinCSVLine(const std::vector<std::string>& columns, std::string* output);
std::string JoinCSVLine(const std::vector<std::string>& columns);

#endif  // STRINGS_CSV_LINE_H_
