#include "net/util/vip_selector/vip_selector.h"

#include "strings/strcat.h"

namespace netutil_vipselector {

std::string VIPDescription(const std::string& vip_name, const IPAddress& address,
                           const std::string& prefix_group) {
  return StringPrintf("vip (name: %s, ip: %s, prefix: %s)", vip_name.c_str(),
                      address.ToString().c_str(), prefix_group.c_str());
}

std::string CheckVIPSuffix(const IPAddress& address, int suffix_length, const VIPSuffix& key) {
  int max_length;
  bool unused_bits;
  switch (address.address_family()) {
    case AF_INET:
      max_length = 32;
      unused_bits = suffix_length >= 0 && suffix_length < 32 &&
                    (IPAddressToHostUInt32(address) >> suffix_length) != 0;
      break;
    case AF_INET6:
      max_length = 128;
      unused_bits = suffix_length >= 0 && suffix_length < 128 &&
                    (IPAddressToUInt128(address) >> suffix_length) != 0;
      break;
    default:
      return StrCat("Unknown address family: ", address.address_family(), ", ");
  }
  if (suffix_length < 0 || suffix_length > max_length) {
    return StrCat("Invalid IP suffix length: ", suffix_length, ", ");
  }
  if (unused_bits) return StrCat("Suffix has unused bits: ", key.ToString(), ", ");
  return std::string();
}

}  // namespace netutil_vipselector
