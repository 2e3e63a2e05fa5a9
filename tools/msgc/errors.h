// Collects msgc's diagnostics as "path:line:column: text" lines. The
// compiler keeps going after an error where it can, so one run reports as
// much as it finds; any error makes the run fail.

#ifndef TOOLS_MSGC_ERRORS_H_
#define TOOLS_MSGC_ERRORS_H_

#include <string>
#include <vector>

#include "tools/msgc/schema.h"

namespace msgc {

class Errors {
 public:
  explicit Errors(std::string path) : path_(std::move(path)) {}

  void Add(Position pos, const std::string& text);

  bool empty() const { return lines_.empty(); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::string path_;
  std::vector<std::string> lines_;
};

}  // namespace msgc

#endif  // TOOLS_MSGC_ERRORS_H_
