#include "corevane/api/base/linux_kernel_version.h"

#include <string.h>
#include <sys/utsname.h>

#include "base/logging.h"
#include "base/once.h"
#include "corevane/api/base/signal_safe.h"

namespace corevane {
namespace api {
namespace base {
namespace {

// Longest release or tuple text that is parsed, and most "-" tokens.
constexpr size_t kMaxTokenizedStringLength = 128;
constexpr int kMaxNumTokens = 10;
// Largest value an element may reach while its digits are read.
constexpr int kMaxElement = 1048576;
const char kCorpReleasePrefix[] = "zq";  // corp_release_prefix
const char kCorpGuestSuffix[] = "pemtarxenu";

// Cuts buffer in place at every delimiter (empty tokens count) and stores
// the tokens; their number, or -1 as soon as there are more than max.
int SplitString(char* buffer, const char* delimiters, char** tokens, int max) {
  int count = 0;
  char* start = buffer;
  for (char* p = buffer;; ++p) {
    const bool end = *p == '\0';
    if (end || strchr(delimiters, *p) != nullptr) {
      if (count == max) return -1;
      tokens[count++] = start;
      if (end) break;
      *p = '\0';
      start = p + 1;
    }
  }
  return count;
}

// A non-empty run of decimal digits whose value never passes kMaxElement.
bool ConvertTupleElement(const char* token, int32_t* out) {
  if (*token == '\0') return false;
  int64_t value = 0;
  for (const char* p = token; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > kMaxElement) return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

LinuxKernelVersion kernel_version;  // built at load as the empty value
TavrelOnceType kernel_version_once = TAVREL_ONCE_INIT;

void InitKernelVersionOnce() {
  LinuxKernelVersion::FillLinuxKernelVersion(&kernel_version);
}

}  // namespace

LinuxKernelVersion::VersionTuple::VersionTuple(int a, int b, int c, int d)
    : num_(0), elements_{a, b, c, d} {
  while (num_ < kMaxTupleLength && elements_[num_] != -1) ++num_;
}

int LinuxKernelVersion::VersionTuple::Compare(const VersionTuple& other,
                                              int num_levels) const {
  CHECK(num_levels <= kMaxTupleLength);
  for (int i = 0; i < num_levels; ++i) {
    if (element(i) != other.element(i)) {
      return element(i) < other.element(i) ? -1 : 1;
    }
  }
  return 0;
}

bool LinuxKernelVersion::VersionTuple::InitFromVersionString(const char* str,
                                                             int min_len,
                                                             int max_len) {
  Clear();
  if (strlen(str) > kMaxTokenizedStringLength) return false;
  char buffer[kMaxTokenizedStringLength + 1];
  strcpy(buffer, str);
  char* tokens[kMaxTupleLength];
  const int count = SplitString(buffer, ".", tokens, kMaxTupleLength);
  if (count <= 0) return false;
  int converted = 0;
  while (converted < count &&
         ConvertTupleElement(tokens[converted], &elements_[converted])) {
    ++converted;
  }
  if (converted < min_len || converted > max_len) {
    Clear();
    return false;
  }
  num_ = converted;
  return true;
}

bool LinuxKernelVersion::ParseCorevaneFromVersionTokens(char** tokens,
                                                        int count) {
  if (count != 3) return false;
  if (!linux_version_.InitFromVersionString(tokens[0], 3, 4) ||
      !release_version_.InitFromVersionString(tokens[2], 2, 4) ||
      linux_version_.element(0) < 2) {
    return false;
  }
  kernel_type_ = kCorevaneKernel;
  return true;
}

bool LinuxKernelVersion::ParseCorpKernelFromVersionTokens(char** tokens,
                                                          int count) {
  KernelType type;
  if (count == 2) {
    type = kCorpKernel;
  } else if (count == 3 && strcmp(tokens[2], kCorpGuestSuffix) == 0) {
    type = kCorpGuestKernel;
  } else {
    return false;
  }
  const size_t prefix = strlen(kCorpReleasePrefix);
  if (strncmp(tokens[1], kCorpReleasePrefix, prefix) != 0 ||
      !release_version_.InitFromVersionString(tokens[1] + prefix, 1, 1) ||
      !linux_version_.InitFromVersionString(tokens[0], 3, 4) ||
      linux_version_.element(0) < 2) {
    return false;
  }
  kernel_type_ = type;
  return true;
}

bool LinuxKernelVersion::ParseUpstreamKernelFromVersionTokens(char** tokens,
                                                              int count) {
  if (count < 1 || !linux_version_.InitFromVersionString(tokens[0], 3, 4) ||
      linux_version_.element(0) < 2) {
    return false;
  }
  release_version_.Clear();
  kernel_type_ = kUpstreamKernel;
  return true;
}

bool LinuxKernelVersion::ParseKernelVersionString(const char* release) {
  kernel_type_ = kUninitialized;
  linux_version_.Clear();
  release_version_.Clear();
  if (strlen(release) > kMaxTokenizedStringLength) return false;
  char buffer[kMaxTokenizedStringLength + 1];
  strcpy(buffer, release);
  char* tokens[kMaxNumTokens];
  const int count = SplitString(buffer, "-", tokens, kMaxNumTokens);
  if (count < 0 || !(ParseCorevaneFromVersionTokens(tokens, count) ||
                     ParseCorpKernelFromVersionTokens(tokens, count) ||
                     ParseUpstreamKernelFromVersionTokens(tokens, count))) {
    kernel_type_ = kUninitialized;
    linux_version_.Clear();
    release_version_.Clear();
    return false;
  }
  CHECK(kernel_type_ != kUninitialized);
  return true;
}

bool LinuxKernelVersion::FillLinuxKernelVersion(LinuxKernelVersion* version) {
  utsname uts;
  if (uname(&uts) != 0 || strcmp(uts.sysname, "Linux") != 0) return false;
  const char* release =
      internal::thread_safe_getenv("COREVANE_OVERRIDE_KERNEL_VERSION");
  return version->ParseKernelVersionString(release != nullptr ? release
                                                              : uts.release);
}

const LinuxKernelVersion* LinuxKernelVersion::GetLinuxKernelVersion() {
  TavrelOnceInit(&kernel_version_once, &InitKernelVersionOnce);
  return kernel_version.kernel_type() == kUninitialized ? nullptr
                                                        : &kernel_version;
}

bool LinuxKernelVersion::HaveLinuxKernelVersion(int a, int b, int c) const {
  return kernel_type_ != kUninitialized &&
         linux_version_.Compare(VersionTuple(a, b, c), 3) >= 0;
}

bool LinuxKernelVersion::HaveCorevaneVersion(int a, int b) const {
  return kernel_type_ == kCorevaneKernel &&
         release_version_.Compare(VersionTuple(a, b), 2) >= 0;
}

bool LinuxKernelVersion::HaveCorpKernelVersion(int n) const {
  return (kernel_type_ == kCorpKernel || kernel_type_ == kCorpGuestKernel) &&
         release_version_.Compare(VersionTuple(n), 1) >= 0;
}

}  // namespace base
}  // namespace api
}  // namespace corevane
