#include "net/util/ipaddress.h"

#include <arpa/inet.h>
#include <string.h>

#include <ostream>

#include "base/logging.h"
#include "strings/number_format.h"

void IPAddress::ToCharBuf(char* buffer) const {
  switch (address_family_) {
    case AF_INET: {
      const unsigned char* bytes =
          reinterpret_cast<const unsigned char*>(&addr_.addr4);
      char* p = buffer;
      for (int i = 0; i < 4; ++i) {
        if (i > 0) *p++ = '.';
        p = FastUInt32ToBufferLeft(bytes[i], p);
      }
      return;
    }
    case AF_INET6:
      CHECK(inet_ntop(AF_INET6, &addr_.addr6, buffer, INET6_ADDRSTRLEN) !=
            NULL);
      return;
    case AF_UNSPEC:
      // Debug-fatal: ends the process only while exiting on debug-fatal
      // messages is on.
      ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::FATAL)
              .stream()
          << "Calling ToCharBuf() on an empty IPAddress";
      buffer[0] = '\0';
      return;
    default:
      LOG(FATAL) << "Unknown address family " << address_family_;
  }
}

std::string IPAddress::ToString() const {
  char buffer[INET6_ADDRSTRLEN];
  ToCharBuf(buffer);
  return buffer;
}

bool IPAddress::operator==(const IPAddress& other) const {
  if (address_family_ != other.address_family_) return false;
  switch (address_family_) {
    case AF_UNSPEC:
      return true;
    case AF_INET:
      return memcmp(&addr_.addr4, &other.addr_.addr4, sizeof addr_.addr4) == 0;
    case AF_INET6:
      return memcmp(&addr_.addr6, &other.addr_.addr6, sizeof addr_.addr6) == 0;
    default:
      LOG(FATAL) << "Unknown address family " << address_family_;
      return false;
  }
}

std::ostream& operator<<(std::ostream& stream, const IPAddress& address) {
  if (!IsInitializedAddress(address)) {
    return stream << "<uninitialized IPAddress>";
  }
  return stream << address.ToString();
}
