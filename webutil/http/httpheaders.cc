#include "webutil/http/httpheaders.h"

#include "strings/case.h"

const char HTTPHeaders::CONTENT_TYPE[] = "Content-Type";

const char* HTTPHeaders::SetHeader(StringPiece name, StringPiece value, int mode) {
  auto same = [&](const std::pair<std::string, std::string>& line) {
    return CaseCompare(line.first, name) == 0;
  };
  auto first = lines_.begin();
  while (first != lines_.end() && !same(*first)) ++first;
  if (first == lines_.end() || mode == APPEND) {
    lines_.emplace_back(std::string(name.data(), name.size()),
                        std::string(value.data(), value.size()));
  } else if (mode == OVERWRITE) {
    first->second.assign(value.data(), value.size());
    for (auto it = lines_.end(); it-- != first + 1;) {
      if (same(*it)) it = lines_.erase(it);
    }
  }
  return GetHeader(std::string(name.data(), name.size()).c_str());
}

const char* HTTPHeaders::GetHeader(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& line : lines_) {
    if (CaseCompare(line.first, name) == 0) return line.second.c_str();
  }
  return nullptr;
}
