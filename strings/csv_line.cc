#include "strings/csv_line.h"

#include <memory>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/join.h"
#include "strings/text_escapes.h"

void JoinCSVLineWithDelimiter(const std::vector<std::string>& columns,
                              char delimiter, std::string* output) {
  CHECK(output);
  CHECK(output->empty());
  std::vector<std::string> quoted;
  quoted.reserve(columns.size());
  const char quote_triggers[] = {delimiter, '"', '\0'};
  for (const std::string& column : columns) {
    const bool needs_quotes =
        column.find_first_of(quote_triggers, 0, 2) != std::string::npos ||
        (!column.empty() &&
         (ascii_isspace(column.front()) || ascii_isspace(column.back())));
    if (!needs_quotes) {
      quoted.push_back(column);
      continue;
    }
    const ptrdiff_t size = static_cast<ptrdiff_t>(column.size()) * 2 + 3;
    std::unique_ptr<char[]> escaped(new char[static_cast<size_t>(size)]);
    const ptrdiff_t escaped_size = strings::EscapeStrForCSV(column.c_str(), escaped.get(), size);
    CHECK_GE(escaped_size, 0) << "Buffer somehow wasn't large enough.";
    CHECK_GE(size, escaped_size + 3);
    quoted.push_back("\"" + std::string(escaped.get(), static_cast<size_t>(escaped_size)) + "\"");
  }
  *output = strings::Join(quoted, StringPiece(&delimiter, 1));
}

void JoinCSVLine(const std::vector<std::string>& columns, std::string* output) {
  JoinCSVLineWithDelimiter(columns, ',', output);
}

std::string JoinCSVLine(const std::vector<std::string>& columns) {
  std::string output;
  JoinCSVLine(columns, &output);
  return output;
}
