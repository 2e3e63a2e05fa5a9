// HostLookup: blocking name resolution for code that can afford to wait
// (start-up, address parsing helpers). A host that is an IP literal is
// that one address; any other name is asked of the system resolver.
//
//   IPAddress ip;
//   std::string error;
//   if (!HostLookup::Lookup("example.com", &ip, &error, nullptr)) LOG(ERROR) << error;
//
// Failures report the resolver's h_errno code (1 HOST_NOT_FOUND, 2
// TRY_AGAIN, 3 NO_RECOVERY, 4 NO_DATA) and its hstrerror text through the
// optional outputs. Static operations; thread-safe.
#ifndef NET_BASE_HOSTLOOKUP_H_
#define NET_BASE_HOSTLOOKUP_H_

#include <netinet/in.h>

#include <string>
#include <vector>

#include "net/util/ipaddress.h"
#include "strings/stringpiece.h"

class HostLookup {
 public:
  // Every address of host, IPv4 first; ips is untouched on failure and
  // may be null.
  static bool LookupAll(StringPiece host, std::vector<IPAddress>* ips, std::string* error,
                        int* error_code);
  // A random one of the best-preferred addresses of host.
  static bool Lookup(StringPiece host, IPAddress* ip, std::string* error, int* error_code);
  // A random one of the IPv4 addresses of host; NO_DATA when it has none.
  static bool Lookup(StringPiece host, in_addr* addr, std::string* error, int* error_code);
  // Both names resolve and share an address.
  static bool AnySameIP(StringPiece a, StringPiece b);
  // A direct query of the system resolver: every address (IPv4 first) and
  // the canonical name; the raw EAI code and its gai_strerror text (also on
  // success) through the optional outputs.
  static bool GetIPAddrInfo(StringPiece host, std::vector<IPAddress>* ips,
                            std::string* canonical_name, int* error_code, std::string* error);
};

#endif  // NET_BASE_HOSTLOOKUP_H_
