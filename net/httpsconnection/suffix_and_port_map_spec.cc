#include "net/httpsconnection/suffix_and_port_map_spec.h"

#include "base/logging.h"

SuffixAndPortMapSpec::SuffixAndPortMapSpec(const IPAddress& ip, int32 suffix_mask,
                                           const std::string& prefix_group, int32 port,
                                           const std::string& identifier)
    : ip_(ip),
      suffix_mask_(suffix_mask),
      prefix_group_(prefix_group),
      port_(port),
      identifier_(identifier) {
  if (IsSuffixMaskSpecified()) {
    CHECK(IsInitializedAddress(ip));
    CHECK((0 <= suffix_mask) && (suffix_mask <= IPAddressLength(ip)));
  }
  if (IsPortSpecified()) {
    CHECK(0 < port);
    CHECK(port <= 0xffff);
  }
  CHECK(!identifier.empty());
}
