#include "util/os/core/clean_path.h"

#include <vector>

std::string Plan9_CleanPath(const std::string& path) {
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string> elements;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    size_t end = i;
    while (end < path.size() && path[end] != '/') ++end;
    const std::string element = path.substr(i, end - i);
    i = end;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        // Leading ".." of a relative path stay; above the root they vanish.
        elements.push_back(element);
      }
      continue;
    }
    elements.push_back(element);
  }
  std::string out;
  if (rooted) out.push_back('/');
  for (size_t k = 0; k < elements.size(); ++k) {
    if (k > 0) out.push_back('/');
    out.append(elements[k]);
  }
  if (out.empty()) out.push_back('.');
  return out;
}
