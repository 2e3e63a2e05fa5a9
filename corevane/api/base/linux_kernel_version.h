// LinuxKernelVersion: which kind of Linux kernel the process runs on, and
// its version numbers. The kernel release string (from uname, or from the
// environment variable COREVANE_OVERRIDE_KERNEL_VERSION) is parsed once per
// process into a Linux version tuple and, for the maker's own kernels, a
// release tuple:
//
//   const LinuxKernelVersion* v = LinuxKernelVersion::GetLinuxKernelVersion();
//   if (v != nullptr && v->HaveLinuxKernelVersion(4, 3, 0)) ...
//
// Releases look like 4.3.5-smp-811.0.0.0 (corevane kernel, Linux 4.3.5,
// release 811.0.0.0), 3.13.0-zq7 (corp kernel, release 7),
// 3.13.0-zq7-pemtarxenu (corp guest kernel) or 5.4.0-42-generic (upstream
// 5.4.0). The process-wide value is read-only after the first call.
#ifndef COREVANE_API_BASE_LINUX_KERNEL_VERSION_H_
#define COREVANE_API_BASE_LINUX_KERNEL_VERSION_H_

#include <cstdint>

namespace corevane {
namespace api {
namespace base {

class LinuxKernelVersion {
 public:
  enum KernelType : int32_t {
    kUninitialized = 0,
    kCorevaneKernel = 1,
    kCorpKernel = 2,
    kCorpGuestKernel = 3,  // corp kernel running as a pemtar Xen guest
    kUpstreamKernel = 4,
  };

  // Up to four version numbers; elements past num() read as -1.
  class VersionTuple {
   public:
    static constexpr int kMaxTupleLength = 4;

    constexpr VersionTuple() : num_(0), elements_{-1, -1, -1, -1} {}
    // num() is the number of leading elements that are not -1.
    VersionTuple(int a, int b = -1, int c = -1, int d = -1);

    int num() const { return num_; }
    int element(int i) const { return i < num_ ? elements_[i] : -1; }

    // -1, 0 or 1 as this tuple is below, equal to or above other over the
    // first num_levels elements (at most kMaxTupleLength).
    int Compare(const VersionTuple& other, int num_levels) const;

    // Parses "a.b.c..." (at most 128 characters, at most four elements of
    // digits, each at most 1048576), keeping the leading elements that
    // convert; true when their number lies in [min_len, max_len]. On
    // failure the tuple is empty.
    bool InitFromVersionString(const char* str, int min_len, int max_len);

    void Clear() { *this = VersionTuple(); }

   private:
    int32_t num_;
    int32_t elements_[kMaxTupleLength];
  };

  constexpr LinuxKernelVersion() : kernel_type_(kUninitialized) {}
  LinuxKernelVersion(KernelType type, const VersionTuple& linux_version,
                     const VersionTuple& release_version)
      : kernel_type_(type),
        linux_version_(linux_version),
        release_version_(release_version) {}

  // The running kernel's version, parsed on the first call; null when the
  // system is not Linux or its release cannot be parsed.
  static const LinuxKernelVersion* GetLinuxKernelVersion();

  // Fills *version from uname (or the override variable); false when the
  // system is not Linux or the release cannot be parsed.
  static bool FillLinuxKernelVersion(LinuxKernelVersion* version);

  // Parses a release string; false (and type kUninitialized) when no form
  // matches.
  bool ParseKernelVersionString(const char* release);

  KernelType kernel_type() const { return kernel_type_; }
  const VersionTuple& linux_version() const { return linux_version_; }
  const VersionTuple& release_version() const { return release_version_; }

  // Linux a.b.c or later, on any parsed kernel.
  bool HaveLinuxKernelVersion(int a, int b, int c) const;
  // Corevane release a.b or later, on a corevane kernel.
  bool HaveCorevaneVersion(int a, int b) const;
  // Corp release n or later, on a corp kernel or guest.
  bool HaveCorpKernelVersion(int n) const;

 private:
  bool ParseCorevaneFromVersionTokens(char** tokens, int count);
  bool ParseCorpKernelFromVersionTokens(char** tokens, int count);
  bool ParseUpstreamKernelFromVersionTokens(char** tokens, int count);

  KernelType kernel_type_;
  VersionTuple linux_version_;
  VersionTuple release_version_;
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_LINUX_KERNEL_VERSION_H_
