// The textual forms of endpoints: host:port with IPv6 literals in
// brackets, lists of host:port entries, and IPv4 ranges written with
// wildcards, a dash or a prefix length.
//
//   HostPortString("::1", 80);                       // "[::1]:80"
//   StringPiece host; uint16 port;
//   ParseHostOptionalPort("[::1]:8080", -1, &host, &port);
//   uint32 first, last;
//   ParseIpRange("10.1.*.*", &first, &last);          // 10.1.0.0 - 10.1.255.255
//
// Hosts are views into the caller's text unless a copy is stated. IPv4
// addresses are uint32 with the first component in the top byte. Readers
// report failure by their result. Pure functions; any thread.
#ifndef STRINGS_HOSTPORT_H_
#define STRINGS_HOSTPORT_H_

#include <string>
#include <vector>

#include "base/integral_types.h"
#include "net/util/host_port_pair.h"
#include "strings/stringpiece.h"

// "host:port"; an IPv6 literal host is put in brackets; a null host
// writes "(null)".
std::string HostPortString(StringPiece host, uint16 port);

// host[:port], [ipv6][:port] or a bare IPv6 literal; without a port,
// default_port (which must then be 0-65535) is used. Outputs are written
// only on success.
bool ParseHostOptionalPort(StringPiece text, int default_port, StringPiece* host,
                           uint16* port);
bool ParseHostOptionalPortString(StringPiece text, int default_port, std::string* host,
                                 uint16* port);
// The port is required.
bool ParseHostPortString(StringPiece text, std::string* host, uint16* port);

// Entries separated by blanks, tabs, newlines or commas, each with a port.
// Returns their number, appending pairs whose hosts are malloc'ed copies
// (free them with HostPortPairVectorClear), or 0 with pairs cleared on
// any error. pairs may be null.
int ParseHostPortList(const char* list, std::vector<HostPortPair>* pairs);
// Frees every host and clears the vector; null is allowed.
void HostPortPairVectorClear(std::vector<HostPortPair>* pairs);

// "a.b.c.d-e.f.g.h", "a.b.c.d/len" (len 8 to 32), or one address whose
// "*" components span 0 to 255. first may be written before a failure.
bool ParseIpRange(const std::string& text, uint32* first, uint32* last);

#endif  // STRINGS_HOSTPORT_H_
