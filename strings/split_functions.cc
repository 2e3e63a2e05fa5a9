#include "strings/split_functions.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

#include <iterator>
#include <limits>

#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "strings/ascii_ctype.h"
#include "base/c_locale.h"
#include "strings/numbers.h"
#include "strings/split.h"
#include "strings/util.h"

namespace {

// Appends the pieces; an empty vector is filled by assignment.
template <typename Splitter>
void AppendTo(std::vector<std::string>* result, const Splitter& splitter) {
  if (result->empty()) {
    *result = splitter;
    return;
  }
  const std::vector<std::string> pieces = splitter;
  const size_t old_size = result->size();
  result->resize(old_size + pieces.size());
  std::copy(pieces.begin(), pieces.end(), result->begin() + static_cast<ptrdiff_t>(old_size));
}

}  // namespace

void SplitStringUsing(const std::string& full, const char* delim,
                      std::vector<std::string>* result) {
  AppendTo(result, strings::Split(full, strings::delimiter::AnyOf(delim),
                                  strings::SkipEmpty()));
}

void SplitStringAllowEmpty(const std::string& full, const char* delim,
                           std::vector<std::string>* result) {
  AppendTo(result, strings::Split(full, strings::delimiter::AnyOf(delim)));
}

void SplitStringIntoNPiecesAllowEmpty(const std::string& full,
                                      const char* delim, int pieces,
                                      std::vector<std::string>* result) {
  if (pieces == 0) {
    SplitStringAllowEmpty(full, delim, result);
    return;
  }
  const int limit = pieces - 1 < 0 ? 0 : pieces - 1;
  AppendTo(result, strings::Split(full, strings::delimiter::Limit(
                                            strings::delimiter::AnyOf(delim), limit)));
}

void SplitStringPieceToVector(StringPiece full, const char* delim,
                              std::vector<StringPiece>* vec, bool omit_empty) {
  const strings::delimiter::AnyOf any_of(delim);
  std::vector<StringPiece> pieces;
  if (omit_empty) {
    pieces = strings::Split(full, any_of, strings::SkipEmpty());
  } else {
    pieces = strings::Split(full, any_of);
  }
  vec->insert(vec->end(), pieces.begin(), pieces.end());
}

void SplitStringToSetUsing(const std::string& full, const char* delim,
                           std::set<std::string>* result) {
  const std::set<std::string> pieces =
      strings::Split(full, strings::delimiter::AnyOf(delim), strings::SkipEmpty());
  result->insert(pieces.begin(), pieces.end());
}

namespace {

template <typename Pointer>
void SplitToVectorImpl(char* full, const char* delim, std::vector<Pointer>* vec,
                       bool omit_empty) {
  if (full == nullptr) return;
  char* cursor = full;
  while (char* token = gstrsep(&cursor, delim)) {
    if (!omit_empty || *token != '\0') vec->push_back(token);
  }
}

}  // namespace

void SplitToVector(char* full, const char* delim, std::vector<char*>* vec,
                   bool omit_empty) {
  SplitToVectorImpl(full, delim, vec, omit_empty);
}

void SplitToVector(char* full, const char* delim,
                   std::vector<const char*>* vec, bool omit_empty) {
  SplitToVectorImpl(full, delim, vec, omit_empty);
}

std::string SplitOneStringToken(const char** source, const char* delim) {
  if (*source == nullptr) return std::string();
  const char* hit = delim[0] != '\0' && delim[1] == '\0' ? strchr(*source, delim[0])
                                                         : strpbrk(*source, delim);
  if (hit == nullptr) {
    std::string rest(*source);
    *source = nullptr;
    return rest;
  }
  std::string token(*source, static_cast<size_t>(hit - *source));
  *source = hit + 1;
  return token;
}

namespace {

int32 strto32_0(const char* s, char** end) { return strto32(s, end, 0); }
uint32 strtou32_0(const char* s, char** end) { return strtou32(s, end, 0); }
int64 strto64_0(const char* s, char** end) { return strto64(s, end, 0); }
uint64 strtou64_0(const char* s, char** end) { return strtou64(s, end, 0); }
int32 strto32_10(const char* s, char** end) { return strto32(s, end, 10); }
uint32 strtou32_10(const char* s, char** end) { return strtou32(s, end, 10); }
int64 strto64_10(const char* s, char** end) { return strto64(s, end, 10); }
uint64 strtou64_10(const char* s, char** end) { return strtou64(s, end, 10); }
uint32 strtou32_16(const char* s, char** end) { return strtou32(s, end, 16); }
uint64 strtou64_16(const char* s, char** end) { return strtou64(s, end, 16); }
double strtod_c(const char* s, char** end) { return strtod_l(s, end, base::CLocale()); }
float strtof_c(const char* s, char** end) { return strtof_l(s, end, base::CLocale()); }

template <typename T, typename Parsed>
bool SplitOneToken(const char** source, const char* delim, T* value,
                   Parsed (*parse)(const char*, char**)) {
  assert(source);
  assert(delim);
  assert(value);
  if (*source == nullptr) return false;
  char* end;
  *value = static_cast<T>(parse(*source, &end));
  if (end == *source) return false;
  if (*end != '\0' && strchr(delim, *end) == nullptr) return false;
  *source = *end == '\0' ? nullptr : end + 1;
  return true;
}

}  // namespace

bool SplitOneIntToken(const char** source, const char* delim, int* value) {
  return SplitOneToken(source, delim, value, strto32_0);
}
bool SplitOneInt32Token(const char** source, const char* delim, int32* value) {
  return SplitOneToken(source, delim, value, strto32_0);
}
bool SplitOneUint32Token(const char** source, const char* delim, uint32* value) {
  return SplitOneToken(source, delim, value, strtou32_0);
}
bool SplitOneInt64Token(const char** source, const char* delim, int64* value) {
  return SplitOneToken(source, delim, value, strto64_0);
}
bool SplitOneUint64Token(const char** source, const char* delim, uint64* value) {
  return SplitOneToken(source, delim, value, strtou64_0);
}
bool SplitOneDoubleToken(const char** source, const char* delim, double* value) {
  return SplitOneToken(source, delim, value, strtod_c);
}
bool SplitOneFloatToken(const char** source, const char* delim, float* value) {
  return SplitOneToken(source, delim, value, strtof_c);
}
bool SplitOneDecimalIntToken(const char** source, const char* delim, int* value) {
  return SplitOneToken(source, delim, value, strto32_10);
}
bool SplitOneDecimalInt32Token(const char** source, const char* delim,
                               int32* value) {
  return SplitOneToken(source, delim, value, strto32_10);
}
bool SplitOneDecimalUint32Token(const char** source, const char* delim,
                                uint32* value) {
  return SplitOneToken(source, delim, value, strtou32_10);
}
bool SplitOneDecimalInt64Token(const char** source, const char* delim,
                               int64* value) {
  return SplitOneToken(source, delim, value, strto64_10);
}
bool SplitOneDecimalUint64Token(const char** source, const char* delim,
                                uint64* value) {
  return SplitOneToken(source, delim, value, strtou64_10);
}
bool SplitOneHexUint32Token(const char** source, const char* delim,
                            uint32* value) {
  return SplitOneToken(source, delim, value, strtou32_16);
}
bool SplitOneHexUint64Token(const char** source, const char* delim,
                            uint64* value) {
  return SplitOneToken(source, delim, value, strtou64_16);
}

namespace {

template <bool allow_empty, typename Output>
void SplitStringWithEscapingToIterator(const char* begin, const char* end,
                                       const strings::CharSet& delimiters,
                                       Output out) {
  CHECK(!delimiters.Test('\\')) << "\\ is not allowed as a delimiter.";
  std::string part;
  for (const char* p = begin; p != end; ++p) {
    const char c = *p;
    if (delimiters.Test(c)) {
      if (allow_empty || !part.empty()) *out++ = part;
      part.clear();
    } else if (c == '\\') {
      if (p + 1 == end) {
        part.push_back('\\');
        break;
      }
      const char next = *++p;
      if (next != '\\' && !delimiters.Test(next)) part.push_back('\\');
      part.push_back(next);
    } else {
      part.push_back(c);
    }
  }
  if (allow_empty || !part.empty()) *out++ = part;
}

template <bool allow_empty, typename Container>
void SplitStringWithEscapingToContainer(StringPiece full,
                                        const strings::CharSet& delimiters,
                                        Container* result) {
  SplitStringWithEscapingToIterator<allow_empty>(
      full.begin(), full.end(), delimiters, std::inserter(*result, result->end()));
}

}  // namespace

void SplitStringWithEscaping(StringPiece full, const strings::CharSet& delimiters,
                             std::vector<std::string>* result) {
  SplitStringWithEscapingToContainer<false>(full, delimiters, result);
}

void SplitStringWithEscapingAllowEmpty(StringPiece full,
                                       const strings::CharSet& delimiters,
                                       std::vector<std::string>* result) {
  SplitStringWithEscapingToContainer<true>(full, delimiters, result);
}

void SplitStringWithEscapingToSet(StringPiece full,
                                  const strings::CharSet& delimiters,
                                  std::set<std::string>* result) {
  SplitStringWithEscapingToContainer<false>(full, delimiters, result);
}

void SplitCSVLineWithDelimiter(char* line, char delimiter,
                               std::vector<char*>* cols) {
  char* const end_of_line = line + strlen(line);
  for (; line < end_of_line; ++line) {
    while (ascii_isspace(*line) && *line != delimiter) ++line;
    char* start;
    char* end;
    if (*line == '"' && delimiter == ',') {
      // Copy the quoted text down in place, "" standing for one quote.
      start = ++line;
      end = start;
      for (; *line != '\0'; ++line) {
        if (*line == '"') {
          ++line;
          if (*line != '"') break;
        }
        *end++ = *line;
      }
      // Whatever follows the closing quote up to the delimiter is ignored.
      line = strchr(line, delimiter);
      if (line == nullptr) line = end_of_line;
    } else {
      start = line;
      line = strchr(line, delimiter);
      if (line == nullptr) line = end_of_line;
      for (end = line; end > start; --end) {
        if (!ascii_isspace(end[-1]) || end[-1] == delimiter) break;
      }
    }
    const bool empty_last_column = line + 1 == end_of_line && *line == delimiter;
    *end = '\0';
    cols->push_back(start);
    if (empty_last_column) cols->push_back(end);
  }
}

void SplitCSVLine(char* line, std::vector<char*>* cols) {
  SplitCSVLineWithDelimiter(line, ',', cols);
}

void SplitCSVLineWithDelimiterForStrings(const std::string& line,
                                         char delimiter,
                                         std::vector<std::string>* cols) {
  char* copy = strndup_with_new(line.c_str(), line.size());
  std::vector<char*> columns;
  SplitCSVLineWithDelimiter(copy, delimiter, &columns);
  for (const char* column : columns) cols->push_back(column);
  delete[] copy;
}

namespace {

// The closing byte of each opening byte, and which bytes close a pair.
class ClosingSymbolLookup {
 public:
  explicit ClosingSymbolLookup(const char* symbol_pairs) : closing_(), is_closing_() {
    for (const char* p = symbol_pairs; *p != '\0'; p += 2) {
      const unsigned char open = static_cast<unsigned char>(p[0]);
      const unsigned char close = static_cast<unsigned char>(p[1] != '\0' ? p[1] : p[0]);
      closing_[open] = static_cast<char>(close);
      is_closing_[close] = true;
      if (p[1] == '\0') break;
    }
  }
  char GetClosingChar(char c) const { return closing_[static_cast<unsigned char>(c)]; }
  bool IsClosing(char c) const { return is_closing_[static_cast<unsigned char>(c)]; }

 private:
  char closing_[256];
  bool is_closing_[256];
};

// What one byte does to the structure.
enum class Step { kNone, kSplit, kUnmatched };

// The bracket state of a line scan.
class StructureScanner {
 public:
  StructureScanner(char delimiter, const char* symbol_pairs, bool with_escapes)
      : lookup_(symbol_pairs), delimiter_(delimiter), with_escapes_(with_escapes) {}

  Step Next(char c) {
    if (in_escape_) {
      in_escape_ = false;
    } else if (with_escapes_ && c == '\\') {
      in_escape_ = true;
    } else if (expected_.empty() && c == delimiter_) {
      return Step::kSplit;
    } else if (!expected_.empty() && c == expected_.back()) {
      expected_.pop_back();
    } else if (lookup_.GetClosingChar(c) != '\0') {
      expected_.push_back(lookup_.GetClosingChar(c));
    } else if (lookup_.IsClosing(c)) {
      return Step::kUnmatched;
    }
    return Step::kNone;
  }
  bool balanced() const { return expected_.empty(); }

 private:
  const ClosingSymbolLookup lookup_;
  const char delimiter_;
  const bool with_escapes_;
  bool in_escape_ = false;
  std::string expected_;  // stack of closing bytes
};

char* SplitStructuredLineInternal(char* line, char delimiter,
                                  const char* symbol_pairs,
                                  std::vector<char*>* cols, bool with_escapes) {
  StructureScanner scanner(delimiter, symbol_pairs, with_escapes);
  CHECK(cols);
  cols->push_back(line);
  char* current = line;
  for (; *current != '\0'; ++current) {
    switch (scanner.Next(*current)) {
      case Step::kSplit:
        *current = '\0';
        cols->push_back(current + 1);
        break;
      case Step::kUnmatched:
        return current;
      case Step::kNone:
        break;
    }
  }
  return scanner.balanced() ? nullptr : current;
}

bool SplitStructuredLineInternal(StringPiece line, char delimiter,
                                 const char* symbol_pairs,
                                 std::vector<StringPiece>* cols,
                                 bool with_escapes) {
  StructureScanner scanner(delimiter, symbol_pairs, with_escapes);
  CHECK_NOTNULL(cols)->push_back(line);
  for (stringpiece_ssize_type i = 0; i < line.size(); ++i) {
    switch (scanner.Next(line[i])) {
      case Step::kSplit:
        cols->back() = StringPiece(cols->back().data(), line.data() + i - cols->back().data());
        cols->push_back(StringPiece(line.data() + i + 1, line.size() - i - 1));
        break;
      case Step::kUnmatched:
        return false;
      case Step::kNone:
        break;
    }
  }
  return scanner.balanced();
}

}  // namespace

char* SplitStructuredLine(char* line, char delimiter, const char* symbol_pairs,
                          std::vector<char*>* cols) {
  return SplitStructuredLineInternal(line, delimiter, symbol_pairs, cols, false);
}

char* SplitStructuredLineWithEscapes(char* line, char delimiter,
                                     const char* symbol_pairs,
                                     std::vector<char*>* cols) {
  return SplitStructuredLineInternal(line, delimiter, symbol_pairs, cols, true);
}

bool SplitStructuredLine(StringPiece line, char delimiter,
                         const char* symbol_pairs, std::vector<StringPiece>* cols) {
  return SplitStructuredLineInternal(line, delimiter, symbol_pairs, cols, false);
}

bool SplitStructuredLineWithEscapes(StringPiece line, char delimiter,
                                    const char* symbol_pairs,
                                    std::vector<StringPiece>* cols) {
  return SplitStructuredLineInternal(line, delimiter, symbol_pairs, cols, true);
}

bool SplitStringIntoKeyValues(const std::string& line,
                              const std::string& key_value_delimiters,
                              const std::string& value_value_delimiters,
                              std::string* key, std::vector<std::string>* values) {
  key->clear();
  values->clear();
  const size_t key_end = line.find_first_of(key_value_delimiters);
  if (key_end == std::string::npos) {
    VLOG(1) << "cannot parse key from line: " << line;
    return false;
  }
  key->assign(line, 0, key_end);
  const size_t value_start = line.find_first_not_of(key_value_delimiters, key_end);
  if (value_start == std::string::npos) {
    VLOG(1) << "cannot parse value from line: " << line;
    return false;
  }
  const std::string value(line, value_start);
  if (value_value_delimiters.empty()) {
    values->push_back(value);
    return true;
  }
  SplitStringUsing(value, value_value_delimiters.c_str(), values);
  if (values->empty()) {
    VLOG(1) << "cannot parse value from line: " << line;
    return false;
  }
  return true;
}

bool SplitStringIntoKeyValuePairs(
    const std::string& line, const std::string& key_value_delimiters,
    const std::string& key_value_pair_delimiters,
    std::vector<std::pair<std::string, std::string>>* kv_pairs) {
  kv_pairs->clear();
  std::vector<std::string> pairs;
  if (key_value_pair_delimiters.empty()) {
    pairs.push_back(line);
  } else {
    SplitStringUsing(line, key_value_pair_delimiters.c_str(), &pairs);
  }
  bool success = true;
  for (const std::string& pair : pairs) {
    std::string key;
    std::vector<std::string> value;
    if (!SplitStringIntoKeyValues(pair, key_value_delimiters, "", &key, &value)) {
      success = false;
    }
    kv_pairs->emplace_back(key, value.empty() ? std::string() : value[0]);
  }
  return success;
}

namespace {

bool EndsNumber(char c) { return c == '\0' || ascii_isspace(c); }

}  // namespace

bool SplitRange(const char* rangestr, int* from, int* to) {
  if (rangestr == nullptr || *rangestr == '\0' || ascii_isspace(*rangestr)) {
    return true;
  }
  if (rangestr[0] == '-' && EndsNumber(rangestr[1])) return true;
  char* end;
  if (rangestr[0] == '-') {
    const int value = strto32(rangestr + 1, &end, 10);
    if (!EndsNumber(*end)) return false;
    *to = value;
    return true;
  }
  const int first = strto32(rangestr, &end, 10);
  if (EndsNumber(*end) || (*end == '-' && EndsNumber(end[1]))) {
    *from = first;
    return true;
  }
  if (*end != '-') return false;
  const int second = strto32(end + 1, &end, 10);
  if (!EndsNumber(*end)) return false;
  *from = first;
  *to = second;
  return true;
}

namespace {

template <typename T, typename Parsed>
const char* SplitLeadingValues(const char* str, std::vector<T>* result,
                               Parsed (*parse)(const char*, char**, int)) {
  for (;;) {
    char* end;
    const Parsed value = parse(str, &end, 10);
    if (end == str) return str;
    if (value > std::numeric_limits<T>::max()) {
      result->push_back(std::numeric_limits<T>::max());
    } else if (value < std::numeric_limits<T>::min()) {
      result->push_back(std::numeric_limits<T>::min());
    } else {
      result->push_back(static_cast<T>(value));
    }
    str = end;
    if (!ascii_isspace(*str)) return str;
  }
}

}  // namespace

const char* SplitLeadingDec32Values(const char* str, std::vector<int32>* result) {
  return SplitLeadingValues(str, result, strtol);
}

const char* SplitLeadingDec64Values(const char* str, std::vector<int64>* result) {
  return SplitLeadingValues(str, result, strtoll);
}

int64 ClipStringHelper(const char* str, int64 max_len, bool use_ellipsis) {
  if (strlen(str) <= static_cast<uint64>(max_len)) return -1;
  const int64 keep = use_ellipsis && max_len > 3 ? max_len - 3 : max_len;
  const char* const floor = keep < 12 ? str : str + max_len - 12;
  const char* p = str + keep;
  while (!ascii_isspace(*p) && p > floor) --p;
  return p == floor ? keep : p - str;
}

void ClipString(std::string* full_str, int64 max_len) {
  const int64 cut = ClipStringHelper(full_str->c_str(), max_len, true);
  if (cut == -1) return;
  full_str->erase(static_cast<size_t>(cut));
  if (max_len > 3) full_str->append("...");
}

void SplitStringToLines(const char* full, int width, int num_lines,
                        std::vector<std::string>* result) {
  if (width <= 0) return;
  const char* rest = full;
  for (int i = 0; num_lines <= 0 || i < num_lines; ++i) {
    const bool last = i == num_lines - 1;
    const int64 cut = ClipStringHelper(rest, width, last);
    if (cut == -1) {
      result->push_back(rest);
      return;
    }
    result->emplace_back(rest, static_cast<size_t>(cut));
    if (last && width > 3) result->back().append("...");
    rest += cut;
  }
}
