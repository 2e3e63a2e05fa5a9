// Host:port text to socket addresses, the standard address classes
// (private, link-local, multicast, non-routable), and a few questions about
// this host: which address families the kernel supports, the netmask of
// "eth0", and whether IPv6 global or 6to4 connectivity exists.
//
//   SocketAddress peer;
//   std::string error;
//   if (!HostPortToAddress("backend:8080", &peer, &error)) LOG(ERROR) << error;
//   if (IsNonRoutableIP(peer.host())) ...
//
// The host:port parser itself is ParseHostPortString (strings/hostport.h).
// Every function may be called from any thread; the address tables and the
// family probes are built once, on first use, and then only read.
#ifndef NET_UTIL_NETUTIL_H_
#define NET_UTIL_NETUTIL_H_

#include <netinet/in.h>

#include <string>

#include "net/util/ipaddress.h"
#include "strings/stringpiece.h"

// The host of host, host:port or [ipv6]:port text (brackets removed); text
// that does not parse, or a bare IPv6 literal, comes back whole.
std::string HostFromHostPort(StringPiece hostport);

// One IPv4 address of a host name or literal; *error gets the lookup's
// message on failure.
bool HostToAddress(const char* host, in_addr* addr, std::string* error);

// host:port (the port required) resolved to an endpoint: "could not parse
// host:port spec" or the lookup's message in *error (when not null) on
// failure, *addr untouched; *error cleared on success. A null addr is
// fatal. The sockaddr_in form resolves to IPv4 only; the SocketAddress form
// picks among the best-preferred addresses of any family.
bool HostPortToAddress(StringPiece hostport, sockaddr_in* addr, std::string* error);
bool HostPortToAddress(StringPiece hostport, SocketAddress* addr, std::string* error);

// The host is a canonical loopback literal, "localhost", this machine's
// name, or a name sharing an address with it.
bool HostPortIsLocal(StringPiece hostport);

// 10/8, 172.16/12, 192.168/16, 100.64/10 and fc00::/7; no unwrapping of
// mapped or 6to4 addresses.
bool IsPrivateIP(const IPAddress& ip);
// 169.254/16 and fe80::/10.
bool IsLinkLocalIP(const IPAddress& ip);
// 224/4 and ff00::/8.
bool IsMulticastIP(const IPAddress& ip);
// The whole range lies inside one private (link-local) prefix.
bool ContainsOnlyPrivateAddresses(const IPRange& range);
bool ContainsOnlyLinkLocalAddresses(const IPRange& range);
// Private, or unspecified, loopback, documentation, class E, site-local,
// link-local or multicast; the IPv4 address inside a 6to4 or an
// IPv4-mapped address is what is classified.
bool IsNonRoutableIP(const IPAddress& ip);

// Whether a TCP socket of the family could be made (probed once).
bool IPv4AddressFamilySupported();
bool IPv6AddressFamilySupported();

// The dotted-quad netmask of interface "eth0"; "socket: " or "ioctl: " and
// the system's error text in *error on failure. Both pointers required.
bool GetSystemNetmask(std::string* netmask, std::string* error);

// This machine reaches global IPv6 (6to4 in 2002:a00::/24) destinations;
// the second stores its source address in *source when not null.
bool IPv6GlobalUnicastRouteAvailable();
bool HasProd6to4Connectivity(IPAddress* source);

#endif  // NET_UTIL_NETUTIL_H_
