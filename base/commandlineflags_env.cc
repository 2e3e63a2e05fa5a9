#include "base/commandlineflags_env.h"

#include <stdlib.h>

#include <string>

#include "base/commandlineflags_ops.h"
#include "base/commandlineflags_registry.h"

namespace {

// Parses the variable with the flag reader of T; unset gives the default, a
// bad value is reported and exits (zero when the exit is caught).
template <typename T>
T GetFromEnv(const char* name, T default_value) {
  const char* text = getenv(name);
  if (text == nullptr) return default_value;
  T value{};
  std::string error;
  if (base::flag::Parse(std::string(text), &value, &error)) return value;
  base::internal::ReportErrorF(
      base::internal::kDie,
      "ERROR: error parsing env variable '%s' with value '%s'%s%s\n", name,
      text, error.empty() ? "" : "; ", error.c_str());
  return T{};
}

}  // namespace

bool BoolFromEnv(const char* name, bool default_value) {
  return GetFromEnv(name, default_value);
}
int32 Int32FromEnv(const char* name, int32 default_value) {
  return GetFromEnv(name, default_value);
}
int64 Int64FromEnv(const char* name, int64 default_value) {
  return GetFromEnv(name, default_value);
}
uint64 Uint64FromEnv(const char* name, uint64 default_value) {
  return GetFromEnv(name, default_value);
}
double DoubleFromEnv(const char* name, double default_value) {
  return GetFromEnv(name, default_value);
}

const char* StringFromEnv(const char* name, const char* default_value) {
  const char* text = getenv(name);
  return text != nullptr ? text : default_value;
}
