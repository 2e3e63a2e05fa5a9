// HostPortPair: a host name and a port, as read from host:port lists. The
// host pointer is not owned by the pair; copies are shallow.
//
//   HostPortPair hp("example", 80);
//
// A plain value; no locking of its own.
#ifndef NET_UTIL_HOST_PORT_PAIR_H_
#define NET_UTIL_HOST_PORT_PAIR_H_

#include "base/integral_types.h"

struct HostPortPair {
  HostPortPair() : host(nullptr), port(0) {}
  HostPortPair(const char* host_in, uint16 port_in) : host(host_in), port(port_in) {}

  const char* host;  // not owned
  uint16 port;
};

#endif  // NET_UTIL_HOST_PORT_PAIR_H_
