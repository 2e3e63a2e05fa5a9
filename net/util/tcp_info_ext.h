// Whether the kernel offers its extended TCP information socket option
// (TCP_INFO_EXT, a production-kernel extension), and in which version. The
// kernel is probed once per process, on the first question; on other
// kernels the answer is 0, not supported.
//
//   if (netutil::TavrelTcpInfoExtSupported()) ReadExtendedStats(fd);
//
// Thread-safe: concurrent first callers wait for the one probe.
#ifndef NET_UTIL_TCP_INFO_EXT_H_
#define NET_UTIL_TCP_INFO_EXT_H_

namespace netutil {

// The option: level IPPROTO_TCP, this number.
inline constexpr int kTcpInfoExt = 1714;

// The record length of versions 1 to 4; the record grows with the version.
inline constexpr int kTcpInfoExtSizes[4] = {128, 159, 176, 248};

// 0 when the extension is unavailable, else its version, 1 to 4.
int TavrelTcpInfoExtVersion();

bool TavrelTcpInfoExtSupported();

}  // namespace netutil

#endif  // NET_UTIL_TCP_INFO_EXT_H_
