#include "tools/msgc/errors.h"

namespace msgc {

void Errors::Add(Position pos, const std::string& text) {
  lines_.push_back(path_ + ":" + std::to_string(pos.line) + ":" +
                   std::to_string(pos.column) + ": " + text);
}

}  // namespace msgc
