// SuffixAndPortMapSpec: one certificate selection rule of a TLS server. It
// matches a local address by its trailing bits (all of them when no mask
// is given), optionally only inside a named prefix group, optionally only
// on one local port, and names what it selects by an identifier.
//
//   SuffixAndPortMapSpec rule(StringToIPAddressOrDie("0.0.1.5"), 16, "east", 443, "www");
//   map.AddSuffixAndPortMapSpec(rule, domain);
//
// A plain copyable value; no locking of its own.
#ifndef NET_HTTPSCONNECTION_SUFFIX_AND_PORT_MAP_SPEC_H_
#define NET_HTTPSCONNECTION_SUFFIX_AND_PORT_MAP_SPEC_H_

#include <string>

#include "base/integral_types.h"
#include "net/util/ipaddress.h"

class SuffixAndPortMapSpec {
 public:
  static constexpr int32 kUnspecifiedSuffixMask = -1;
  static constexpr int32 kUnspecifiedPort = -1;

  // No address, mask, group or port, and an empty identifier.
  SuffixAndPortMapSpec() : suffix_mask_(kUnspecifiedSuffixMask), port_(kUnspecifiedPort) {}
  // A given mask needs an address and lies within its length; a given port
  // lies in 1 to 65535; the identifier is not empty. A broken rule is a
  // fatal check.
  SuffixAndPortMapSpec(const IPAddress& ip, int32 suffix_mask, const std::string& prefix_group,
                       int32 port, const std::string& identifier);

  bool IsIPSpecified() const { return IsInitializedAddress(ip_); }
  IPAddress ip() const { return ip_; }
  bool IsSuffixMaskSpecified() const { return suffix_mask_ != kUnspecifiedSuffixMask; }
  int32 suffix_mask() const { return suffix_mask_; }
  bool IsPortSpecified() const { return port_ != kUnspecifiedPort; }
  int32 port() const { return port_; }
  bool IsPrefixGroupSpecified() const { return !prefix_group_.empty(); }
  const std::string& prefix_group() const { return prefix_group_; }
  const std::string& identifier() const { return identifier_; }

 private:
  IPAddress ip_;             // empty when the rule names no address
  int32 suffix_mask_;        // trailing bits of ip_ that must match
  std::string prefix_group_;  // empty when none
  int32 port_;               // local port
  std::string identifier_;
};

#endif  // NET_HTTPSCONNECTION_SUFFIX_AND_PORT_MAP_SPEC_H_
