// A Unix-domain socket for tests that play a daemon: bound to an abstract
// name ("@name") or a file path, and listening when it is a stream socket.
#ifndef TESTING_UNIX_SOCKET_H_
#define TESTING_UNIX_SOCKET_H_

#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <string>

#include "testing/test.h"

namespace testing {

// Fails the test when the name is taken or too long.
inline int BindUnixSocket(const std::string& name, int type) {
  struct sockaddr_un address;
  REQUIRE(!name.empty());
  REQUIRE(name.size() <= sizeof address.sun_path);
  const int fd = socket(AF_UNIX, type, 0);
  REQUIRE(fd >= 0);
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, name.data(), name.size());
  if (name[0] == '@') address.sun_path[0] = '\0';
  const socklen_t length = static_cast<socklen_t>(name.size() + sizeof address.sun_family);
  REQUIRE(bind(fd, reinterpret_cast<struct sockaddr*>(&address), length) == 0);
  if (type == SOCK_STREAM) REQUIRE(listen(fd, 4) == 0);
  return fd;
}

}  // namespace testing

#endif  // TESTING_UNIX_SOCKET_H_
