#include "monitoring/telvaz/internal/metadata.h"

namespace monitoring {
namespace telvaz {

Metadata::Metadata(StringPiece description) : line_(-1) {
  SetAnnotation("DESCRIPTION", description);
}

Metadata& Metadata::SetAnnotation(StringPiece name, StringPiece value) {
  annotations_[std::string(name.data(), name.size())] = std::string(value.data(), value.size());
  return *this;
}

bool Metadata::GetAnnotation(StringPiece name, std::string* value) const {
  auto it = annotations_.find(std::string(name.data(), name.size()));
  if (it == annotations_.end()) return false;
  if (value != nullptr) *value = it->second;
  return true;
}

bool Metadata::IsCumulative() const {
  std::string value;
  return GetAnnotation("CUMULATIVE", &value) && value == "true";
}

Metadata& Metadata::SetFileAndLine(StringPiece file, int line) {
  file_.assign(file.data(), file.size());
  line_ = line;
  return *this;
}

}  // namespace telvaz
}  // namespace monitoring
