// The start-up check for kernel IPv6 support: the module initializer
// "EnforceKernelIPv6Support" ends the process when this machine can open
// IPv4 sockets but not IPv6 ones (a kernel built without IPv6), and logs an
// ERROR when the IPv4 loopback can be bound but the IPv6 one cannot. It runs
// with the other module initializers at start-up, on the start-up thread;
// --enforce_kernel_ipv6_support=false skips it without opening a socket.
#ifndef NET_UTIL_ENFORCE_KERNEL_IPV6_SUPPORT_H_
#define NET_UTIL_ENFORCE_KERNEL_IPV6_SUPPORT_H_

#include "base/commandlineflags_declare.h"

DECLARE_bool(enforce_kernel_ipv6_support);

// The initializer's function (start-up calls it once).
void tavrel_init_module_EnforceKernelIPv6Support();

#endif  // NET_UTIL_ENFORCE_KERNEL_IPV6_SUPPORT_H_
