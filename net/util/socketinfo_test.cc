#include "net/util/socketinfo.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testing/test.h"
#include "testing/unix_socket.h"

namespace {

// A listening TCP socket on an ephemeral port of 127.0.0.1.
int ListenOnLoopback4(SocketAddress* address) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  REQUIRE(fd >= 0);
  sockaddr_in sin;
  memset(&sin, 0, sizeof(sin));
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  REQUIRE(bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) == 0);
  REQUIRE(listen(fd, 1) == 0);
  REQUIRE(GetSocketSelf(fd, address) == 0);
  return fd;
}

TEST_CASE("An IPv6 socket connected to IPv4 reports plain IPv4 endpoints") {
  SocketAddress server;
  const int listener = ListenOnLoopback4(&server);
  EXPECT_EQ(server.host(), IPAddress::Loopback4());
  EXPECT_NE(server.port(), 0);

  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  REQUIRE(fd >= 0);
  sockaddr_storage target;
  unsigned int length;
  REQUIRE(SocketAddressToFamily(AF_INET6, server, &target, &length));
  REQUIRE(connect(fd, reinterpret_cast<sockaddr*>(&target), length) == 0);

  SocketAddress self, peer;
  EXPECT_EQ(GetSocketSelf(fd, &self), 0);
  EXPECT_EQ(self.host(), IPAddress::Loopback4());
  EXPECT_EQ(GetSocketPeer(fd, &peer), 0);
  EXPECT_EQ(peer, server);
  EXPECT_EQ(GetSocketSelf(fd, nullptr), 0);
  EXPECT_EQ(GetSocketFamily(fd), AF_INET6);
  EXPECT_EQ(GetSocketType(fd), SOCK_STREAM);
  close(fd);
  close(listener);
}

TEST_CASE("Failures answer -1 with the errno of the call or EPROTOTYPE") {
  const int unix_fd = testing::BindUnixSocket("@quarrow-socketinfo-test", SOCK_DGRAM);
  SocketAddress self = SocketAddress(IPAddress::Loopback4(), 7);
  errno = 0;
  EXPECT_EQ(GetSocketSelf(unix_fd, &self), -1);
  EXPECT_EQ(errno, EPROTOTYPE);
  EXPECT_EQ(self, SocketAddress(IPAddress::Loopback4(), 7));
  EXPECT_EQ(GetSocketFamily(unix_fd), AF_UNIX);
  EXPECT_EQ(GetSocketType(unix_fd), SOCK_DGRAM);
  close(unix_fd);

  const int file = open("/dev/null", O_RDONLY);
  REQUIRE(file >= 0);
  EXPECT_EQ(GetSocketFamily(file), -1);
  EXPECT_EQ(errno, ENOTSOCK);
  EXPECT_EQ(GetSocketType(file), -1);
  EXPECT_EQ(GetSocketSelf(file, &self), -1);
  EXPECT_EQ(GetSocketPeer(file, &self), -1);
  close(file);

  const int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(GetSocketPeer(unconnected, &self), -1);
  EXPECT_EQ(errno, ENOTCONN);
  close(unconnected);
}

TEST_CASE("SocketIsIPv6Only answers 0 only when the option is set") {
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  REQUIRE(fd >= 0);
  errno = 0;
  EXPECT_EQ(SocketIsIPv6Only(fd), -1);
  EXPECT_EQ(errno, EOPNOTSUPP);
  const int on = 1;
  REQUIRE(setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on)) == 0);
  EXPECT_EQ(SocketIsIPv6Only(fd), 0);
  close(fd);

  // On an IPv4 socket the read itself fails (Linux: EOPNOTSUPP).
  const int v4 = socket(AF_INET, SOCK_STREAM, 0);
  errno = 0;
  EXPECT_EQ(SocketIsIPv6Only(v4), -1);
  EXPECT_NE(errno, 0);
  close(v4);
}

}  // namespace
