// Command-line flags. Every value text a type's reader accepts writes back
// as a text it reads to the same value, and setting a flag by name agrees
// with the reader. An argument vector (the input's lines, naming only this
// target's flags, "--undefok" or unknown names) parses without leaving the
// process: with flags kept, the arguments are reordered, never lost; with
// flags removed, the others stay in order. Flag-file text applies all or
// nothing.
#include <ctype.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/commandlineflag.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_exit.h"
#include "base/commandlineflags_ops.h"
#include "base/commandlineflags_text.h"
#include "base/logging.h"
#include "base/time/duration.h"

DEFINE_bool(fuzz_bool, false, "A flag of the fuzz target");
DEFINE_int32(fuzz_int32, 0, "A flag of the fuzz target");
DEFINE_int64(fuzz_int64, 0, "A flag of the fuzz target");
DEFINE_uint64(fuzz_uint64, 0, "A flag of the fuzz target");
DEFINE_double(fuzz_double, 0, "A flag of the fuzz target");
DEFINE_string(fuzz_string, "", "A flag of the fuzz target");
DEFINE_FLAG(base::Duration, fuzz_duration, base::Seconds(1), "A flag of the fuzz target");

DECLARE_bool(logtostderr);
DECLARE_int32(minloglevel);

namespace {

const char* const kFlags[] = {"fuzz_bool",   "fuzz_int32",  "fuzz_int64",   "fuzz_uint64",
                              "fuzz_double", "fuzz_string", "fuzz_duration"};

bool SameDouble(double a, double b) {
  return (isnan(a) && isnan(b)) || memcmp(&a, &b, sizeof a) == 0;
}

template <typename T>
bool Same(const T& a, const T& b) {
  return a == b;
}
template <>
bool Same(const double& a, const double& b) {
  return SameDouble(a, b);
}

template <typename T>
void CheckReader(const std::string& text) {
  T value{};
  if (!base::flag::Parse(text, &value, nullptr)) return;
  const std::string written = base::flag::Unparse(value);
  T again{};
  CHECK(base::flag::Parse(written, &again, nullptr)) << text << " -> " << written;
  CHECK(Same(again, value)) << text << " -> " << written;
}

template <typename T>
void CheckSetting(const char* name, const std::string& text) {
  T value{};
  const bool readable = base::flag::Parse(text, &value, nullptr);
  const std::string message = SetCommandLineOption(name, text.c_str());
  CHECK_EQ(!message.empty(), readable) << name << "=" << text;
  if (!readable) return;
  std::string current;
  CHECK(GetCommandLineOption(name, &current));
  CHECK(current == base::flag::Unparse(value)) << name << "=" << text << " reads " << current;
}

// The name an argument or flag-file line sets, if it names a flag.
bool NamesFlag(const std::string& arg, std::string* name) {
  if (arg.size() < 2 || arg[0] != '-' || arg == "--") return false;
  size_t start = arg[1] == '-' ? 2 : 1;
  const size_t end = arg.find('=');
  *name = arg.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// Arguments that could reach the process's own flags (help, flag files,
// logging) name an unknown flag instead; a flag file's lines may start
// with blanks.
std::string Tame(const std::string& arg) {
  std::string name;
  size_t blanks = 0;
  while (blanks < arg.size() && isspace(static_cast<unsigned char>(arg[blanks]))) ++blanks;
  if (!NamesFlag(arg.substr(blanks), &name)) return arg;
  if (name.compare(0, 2, "no") == 0) name = name.substr(2);
  if (name.compare(0, 5, "fuzz_") == 0 || name == "undefok") return arg;
  return "--unknown_to_fuzzing";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    lines.push_back(Tame(line));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Values() {
  std::vector<std::string> values;
  for (const char* name : kFlags) {
    std::string v;
    CHECK(GetCommandLineOption(name, &v));
    values.push_back(v);
  }
  return values;
}

void CheckArgv(const std::vector<std::string>& args, bool remove_flags) {
  std::vector<std::string> storage = {"fuzz"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  int argc = static_cast<int>(storage.size());
  char** argv_pointer = argv.data();
  const uint32 first_other = ParseCommandLineNonHelpFlags(&argc, &argv_pointer, remove_flags);
  CHECK_LE(first_other, static_cast<uint32>(argc));
  CHECK_GE(argc, 1);
  CHECK_EQ(strcmp(argv_pointer[0], "fuzz"), 0);
  std::vector<std::string> after(argv_pointer, argv_pointer + argc);
  if (!remove_flags) {
    CHECK_EQ(static_cast<size_t>(argc), storage.size());
    std::vector<std::string> before = storage;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    CHECK(before == after);
  } else {
    // What is left appears in the original order.
    size_t k = 0;
    for (const std::string& s : after) {
      while (k < storage.size() && storage[k] != s) ++k;
      CHECK_LT(k, storage.size()) << s;
      ++k;
    }
  }
}

void CheckFlagFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::vector<std::string> before = Values();
  if (!ReadFlagsFromString(text, nullptr, false)) CHECK(Values() == before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Errors are reported on stderr whatever the log settings; the logs
  // themselves stay off files.
  FLAGS_logtostderr = true;
  FLAGS_minloglevel = 3;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  FuzzedDataProvider p(data, size);
  const std::string value = p.ConsumeRandomLengthString(40);
  CheckReader<bool>(value);
  CheckReader<int32>(value);
  CheckReader<int64>(value);
  CheckReader<uint64>(value);
  CheckReader<double>(value);
  CheckReader<base::Duration>(value);

  FlagSaver saver;
  bool exited = false;
  base::FlagInternal::CatchExit(&exited);
  if (value.find('\0') == std::string::npos) {
    CheckSetting<bool>("fuzz_bool", value);
    CheckSetting<int32>("fuzz_int32", value);
    CheckSetting<int64>("fuzz_int64", value);
    CheckSetting<uint64>("fuzz_uint64", value);
    CheckSetting<double>("fuzz_double", value);
    CheckSetting<base::Duration>("fuzz_duration", value);
  }
  const bool remove_flags = p.ConsumeBool();
  const std::string rest = p.ConsumeRemainingBytesAsString();
  const std::vector<std::string> lines = Lines(rest);
  CheckArgv(lines, remove_flags);
  CheckFlagFile(lines);
  base::FlagInternal::CatchExit(nullptr);
  return 0;
}
