#include "net/base/hostlookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "net/util/address_selection.h"

namespace {

// The h_errno code of a getaddrinfo failure.
int TranslateAddrInfoErrorsToHostEntErrors(int eai_code) {
  switch (eai_code) {
    case EAI_NONAME:
      return HOST_NOT_FOUND;
    case EAI_AGAIN:
      return TRY_AGAIN;
    case EAI_NODATA:
      return NO_DATA;
    default:
      return NO_RECOVERY;
  }
}

void SetHostError(int code, std::string* error, int* error_code) {
  if (error_code != nullptr) *error_code = code;
  if (error != nullptr) *error = hstrerror(code);
}

}  // namespace

bool HostLookup::GetIPAddrInfo(StringPiece host, std::vector<IPAddress>* ips,
                               std::string* canonical_name, int* error_code,
                               std::string* error) {
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  const std::string name = host.ToString();
  addrinfo* result = nullptr;
  const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &result);
  if (rc == 0) {
    if (ips != nullptr) {
      ips->clear();
      for (const addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) {
          LOG(FATAL) << "Invalid address family: " << ai->ai_family;
        }
        ips->push_back(SocketAddress(*ai->ai_addr).host());
      }
      std::stable_partition(ips->begin(), ips->end(), [](const IPAddress& ip) {
        return ip.address_family() == AF_INET;
      });
    }
    if (canonical_name != nullptr) {
      *canonical_name = result->ai_canonname != nullptr ? result->ai_canonname : name;
    }
  }
  if (error_code != nullptr) *error_code = rc;
  if (error != nullptr) *error = gai_strerror(rc);
  if (result != nullptr) freeaddrinfo(result);
  return rc == 0;
}

bool HostLookup::LookupAll(StringPiece host, std::vector<IPAddress>* ips, std::string* error,
                           int* error_code) {
  std::vector<IPAddress> found;
  IPAddress literal;
  if (StringToIPAddress(host, &literal)) {
    found.push_back(literal);
  } else {
    int eai_code;
    if (!GetIPAddrInfo(host, &found, nullptr, &eai_code, nullptr)) {
      SetHostError(TranslateAddrInfoErrorsToHostEntErrors(eai_code), error, error_code);
      return false;
    }
  }
  if (ips != nullptr) ips->swap(found);
  return true;
}

bool HostLookup::Lookup(StringPiece host, IPAddress* ip, std::string* error, int* error_code) {
  std::vector<IPAddress> ips;
  if (!LookupAll(host, &ips, error, error_code)) return false;
  if (ip != nullptr) {
    int preferred;
    std::vector<IPAddress> sorted = net_util_addrselect::SortDestinations(ips, &preferred);
    sorted.resize(preferred);
    *ip = ChooseRandomIPAddress(&sorted);
  }
  return true;
}

bool HostLookup::Lookup(StringPiece host, in_addr* addr, std::string* error, int* error_code) {
  std::vector<IPAddress> ips;
  if (!LookupAll(host, &ips, error, error_code)) return false;
  std::erase_if(ips, [](const IPAddress& ip) { return ip.address_family() != AF_INET; });
  if (ips.empty()) {
    SetHostError(NO_DATA, error, error_code);
    return false;
  }
  if (addr != nullptr) *addr = ChooseRandomIPAddress(&ips).ipv4_address();
  return true;
}

bool HostLookup::AnySameIP(StringPiece a, StringPiece b) {
  std::vector<IPAddress> ips_a, ips_b;
  if (!LookupAll(a, &ips_a, nullptr, nullptr) || !LookupAll(b, &ips_b, nullptr, nullptr)) {
    return false;
  }
  for (const IPAddress& ip : ips_a) {
    if (std::find(ips_b.begin(), ips_b.end(), ip) != ips_b.end()) return true;
  }
  return false;
}
