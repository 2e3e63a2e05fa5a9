#include "util/priority/priority_names.h"

namespace util {

const PriorityName priority_names[3] = {
    {besteffort, "besteffort"},
    {expedited, "expedited"},
    {assured, "assured"},
};

void GetAllPriorities(std::vector<Priority>* out) {
  out->clear();
  for (const PriorityName& row : priority_names) out->push_back(static_cast<Priority>(row.value));
}

Priority CanonicalizePriority(Priority p) {
  int32_t result = priority_names[0].value;
  for (const PriorityName& row : priority_names) {
    if (row.value <= static_cast<int32_t>(p)) result = row.value;
  }
  return static_cast<Priority>(result);
}

const char* Priority2String(Priority p) {
  for (const PriorityName& row : priority_names) {
    if (row.value == static_cast<int32_t>(p)) return row.name;
  }
  return nullptr;
}

bool ParseFlag(const std::string& text, Priority* p, std::string* /*error*/) {
  return String2Priority(text.c_str(), p);
}

std::string UnparseFlag(Priority p) {
  const char* name = Priority2String(p);
  return name != nullptr ? name : std::to_string(static_cast<int32_t>(p));
}

}  // namespace util
