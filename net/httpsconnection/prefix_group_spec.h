// PrefixGroupSpec: a name for a set of address prefixes, to which TLS
// certificate selection rules can be restricted.
//
//   PrefixGroupSpec east("east", {StringToIPRangeOrDie("10.1.0.0/16")});
//   map.AddPrefixGroupSpec(east);
//
// A plain copyable value; no locking of its own.
#ifndef NET_HTTPSCONNECTION_PREFIX_GROUP_SPEC_H_
#define NET_HTTPSCONNECTION_PREFIX_GROUP_SPEC_H_

#include <string>
#include <utility>
#include <vector>

#include "net/util/ipaddress.h"

class PrefixGroupSpec {
 public:
  PrefixGroupSpec() = default;
  PrefixGroupSpec(std::string name, std::vector<IPRange> prefixes)
      : name_(std::move(name)), prefixes_(std::move(prefixes)) {}

  const std::string& name() const { return name_; }
  const std::vector<IPRange>& prefixes() const { return prefixes_; }

 private:
  std::string name_;
  std::vector<IPRange> prefixes_;
};

#endif  // NET_HTTPSCONNECTION_PREFIX_GROUP_SPEC_H_
