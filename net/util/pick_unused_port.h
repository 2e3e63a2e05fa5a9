// Local port numbers that are free for TCP and UDP on both IPv4 and IPv6,
// for tests and tools that start servers.
//
//   std::string error;
//   const int port = PickUnusedPort(&error);
//   if (port < 0) LOG(ERROR) << error;
//   ...
//   RecycleUnusedPort(port);
//
// With PORTSERVER_ADDRESS set (even empty) the ports come from a port
// server on a Unix stream socket ("@name" is an abstract name), or from the
// server ports callers gave back; otherwise random ports of 32768-59999
// are tried, then one the kernel chooses, and each port handed out stays
// reserved in this process for 60 seconds.
//
// Any thread may call these; one mutex guards the process-wide records.
#ifndef NET_UTIL_PICK_UNUSED_PORT_H_
#define NET_UTIL_PICK_UNUSED_PORT_H_

#include <string>

#include "base/commandlineflags_declare.h"
#include "base/time/duration.h"
#include "base/time/time.h"

DECLARE_int32(num_random_ports_to_pick);

// A free port, or -1 with the reason in *error (required).
int PickUnusedPort(std::string* error);
// PickUnusedPort, fatal on failure.
int PickUnusedPortOrDie();
// The local picker alone.
int PickUnusedPort_NoServer(std::string* error);
// Gives a port back; only ports that came from the port server are reused.
void RecycleUnusedPort(int port);
// One request to the port server: the port, or 0 on any failure.
int GetPortFromPortServer();
// Whether *port can be bound for the protocol on both families; port 0
// binds a kernel-chosen port and stores it in *port. *error (required)
// says why not.
bool IsPortAvailable(int* port, bool is_tcp, std::string* error);
// Reserves a locally picked port for 60 seconds: false while it is
// reserved.
bool MarkPortUsed(int port);

// Test seams: the clock of the reservations, and how long the exchange
// with the port server may wait for its reply (null and a zero duration
// restore the defaults).
void SetPortPickerClockForTesting(base::Time (*now)());
void SetPortServerTimeoutForTesting(base::Duration timeout);
// The port a port server's reply (NUL-terminated) names, or 0 for a bad
// reply: how GetPortFromPortServer reads what it received.
int ParsePortServerReplyForTesting(const char* reply);

#endif  // NET_UTIL_PICK_UNUSED_PORT_H_
