#include "base/commandlineflags_argv.h"

#include <stdlib.h>
#include <string.h>

#include "base/commandlineflags_registry.h"
#include "base/logging.h"

namespace {

const char kUnknownArgv0[] = "UNKNOWN";
const char kEmptyCommandLine[] = "";

const char* argv0 = kUnknownArgv0;        // a heap copy after ResetArgv
const char* cmdline = kEmptyCommandLine;  // a heap copy after ResetArgv
std::vector<std::string> argvs;
uint32 argv_sum = 0;
bool argv_recorded = false;  // by SetArgv
bool argv_reset = false;     // argv0 and cmdline are heap copies

const char* usage_message = nullptr;  // a heap copy once set

}  // namespace

void SetArgv(int argc, const char** argv) {
  if (argv_recorded) return;
  argv_recorded = true;
  ResetArgv(argc, argv);
}

void ResetArgv(int argc, const char** argv) {
  CHECK(argc > 0);
  if (argv_reset) {
    free(const_cast<char*>(argv0));
    free(const_cast<char*>(cmdline));
  }
  argv_reset = true;
  argv0 = strdup(argv[0]);
  CHECK(argv0);

  argvs.assign(argv, argv + argc);
  std::string joined;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) joined += ' ';
    joined += argv[i];
  }
  cmdline = strdup(joined.c_str());
  CHECK(cmdline);

  argv_sum = 0;
  for (const unsigned char c : joined) argv_sum += c;
}

const std::vector<std::string>& GetArgvs() { return argvs; }
const char* GetArgv() { return cmdline; }
const char* GetArgv0() { return argv0; }
const char* ProgramInvocationName() { return argv0; }

const char* ProgramInvocationShortName() {
  const char* slash = strrchr(argv0, '/');
  return slash != nullptr ? slash + 1 : argv0;
}

uint32 GetArgvSum() { return argv_sum; }

void SetUsageMessage(const std::string& usage) {
  if (usage_message != nullptr) {
    base::internal::ReportError(base::internal::kDie,
                                "ERROR: SetUsageMessage() called twice\n");
    return;
  }
  usage_message = strdup(usage.c_str());
}

const char* ProgramUsage() {
  return usage_message != nullptr ? usage_message
                                  : "Warning: SetUsageMessage() never called";
}
