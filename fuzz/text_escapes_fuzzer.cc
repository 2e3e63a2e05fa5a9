// The small escaping schemes. Any text maps to one safe file name that maps
// back to it; a shell word read back by the POSIX shell's quoting rules is
// the text again; line endings cleaned are all LF; quoted-printable and
// Q-encoding decoders never lengthen their input and stop at a NUL; the
// CSV quoting of a text doubles its quotes and refuses a buffer too small.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "base/shell_escape.h"
#include "strings/stringpiece.h"
#include "strings/text_escapes.h"

namespace {

// A single shell word as the shell reads it: quotes removed, and inside
// double quotes a backslash escaping one of $ ` " \ (or a newline). Only
// the forms ShellEscape writes need reading: a bare word, one single-quoted
// or one double-quoted string.
bool ReadShellWord(const std::string& word, std::string* out) {
  out->clear();
  if (word.empty()) return false;
  if (word[0] == '\'') {
    if (word.size() < 2 || word.back() != '\'') return false;
    *out = word.substr(1, word.size() - 2);
    return out->find('\'') == std::string::npos;
  }
  if (word[0] == '"') {
    if (word.size() < 2 || word.back() != '"') return false;
    for (size_t i = 1; i + 1 < word.size(); ++i) {
      const char c = word[i];
      if (c == '\\' && i + 2 < word.size() && strchr("$`\"\\\n", word[i + 1]) != nullptr) {
        out->push_back(word[++i]);
      } else if (c == '"' || c == '$' || c == '`') {
        return false;  // would end the string or expand
      } else {
        out->push_back(c);
      }
    }
    return true;
  }
  for (const char c : word) {
    if (strchr(" \t\n'\"\\$`;&|<>()*?[]#~{}!", c) != nullptr) return false;
  }
  *out = word;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::string name, back;
  strings::EscapeFileName(text, &name);
  CHECK_EQ(name.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-~%"),
           std::string::npos);
  strings::UnescapeFileName(name, &back);
  CHECK(back == text);

  const std::string word = strings::ShellEscape(text);
  CHECK(ShellEscape(text) == word);
  std::string read;
  if (text.find('\0') == std::string::npos) {
    CHECK(ReadShellWord(word, &read)) << word;
    CHECK(read == text) << word;
  }

  std::string cleaned;
  strings::CleanStringLineEndings(text, &cleaned, true);
  CHECK_EQ(cleaned.find('\r'), std::string::npos);
  if (!text.empty()) CHECK_EQ(cleaned.back(), '\n');

  const std::string qp = strings::QuotedPrintableUnescape(text);
  CHECK_LE(qp.size(), text.size());
  CHECK_LE(qp.size(), strlen(text.c_str()));
  CHECK_LE(strings::QEncodingUnescape(text).size(), strlen(text.c_str()));

  if (text.find('\0') == std::string::npos) {
    size_t quotes = 0;
    for (const char c : text) quotes += c == '"';
    std::string csv(text.size() + quotes + 1, 'x');
    CHECK_EQ(strings::EscapeStrForCSV(text.c_str(), &csv[0], static_cast<ptrdiff_t>(csv.size())),
             static_cast<ptrdiff_t>(text.size() + quotes));
    CHECK_EQ(strings::EscapeStrForCSV(text.c_str(), &csv[0],
                                      static_cast<ptrdiff_t>(csv.size()) - 1),
             -1);
  }
  return 0;
}
