#include "net/util/ipaddress.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "base/logging.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

IPAddress V4(const char* text) {
  in_addr a;
  REQUIRE_EQ(inet_pton(AF_INET, text, &a), 1);
  return IPAddress(a);
}

IPAddress V6(const char* text) {
  in6_addr a;
  REQUIRE_EQ(inet_pton(AF_INET6, text, &a), 1);
  return IPAddress(a);
}

std::string Streamed(const IPAddress& ip) {
  std::ostringstream os;
  os << ip;
  return os.str();
}

TEST_CASE("IPAddress text forms") {
  struct Case {
    IPAddress ip;
    const char* text;
  } cases[] = {
      {V4("1.2.3.4"), "1.2.3.4"},
      {V4("0.0.0.0"), "0.0.0.0"},
      {V4("255.255.255.255"), "255.255.255.255"},
      {V6("2001:db8:0:0:1:0:0:1"), "2001:db8::1:0:0:1"},
      {V6("1:0:0:2:0:0:0:3"), "1:0:0:2::3"},
      {V6("::1"), "::1"},
      {V6("::ffff:1.2.3.4"), "::ffff:1.2.3.4"},
      {V6("::"), "::"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(c.ip.ToString(), c.text);
    EXPECT_EQ(Streamed(c.ip), c.text);
    char buf[INET6_ADDRSTRLEN];
    c.ip.ToCharBuf(buf);
    EXPECT_EQ(std::string(buf), c.text);
  }
}

TEST_CASE("An unset IPAddress streams as <uninitialized IPAddress>") {
  const IPAddress empty;
  EXPECT_EQ(empty.address_family(), AF_UNSPEC);
  EXPECT_FALSE(IsInitializedAddress(empty));
  EXPECT(IsInitializedAddress(V4("1.2.3.4")));
  EXPECT_EQ(Streamed(empty), "<uninitialized IPAddress>");
}

TEST_CASE("IPAddress equality") {
  EXPECT(IPAddress() == IPAddress());
  EXPECT(V4("1.2.3.4") == V4("1.2.3.4"));
  EXPECT(V4("1.2.3.4") != V4("1.2.3.5"));
  EXPECT(V4("1.2.3.4") != V6("::1.2.3.4"));
  EXPECT(V6("::1") == V6("0:0::1"));
  EXPECT(IPAddress() != V4("0.0.0.0"));
}

TEST_CASE("ToString of the empty address is debug-fatal") {
  EXPECT_DEATH(IPAddress().ToString(),
               "Calling ToCharBuf() on an empty IPAddress");
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    if (!IPAddress().ToString().empty()) _exit(3);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_MESSAGE(r.err.find("Calling ToCharBuf() on an empty IPAddress") !=
                     std::string::npos,
                 r.Describe());
}

}  // namespace
