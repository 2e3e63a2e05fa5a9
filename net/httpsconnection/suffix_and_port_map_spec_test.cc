#include "net/httpsconnection/suffix_and_port_map_spec.h"

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("A rule keeps what it was given and tells what is unspecified") {
  const SuffixAndPortMapSpec full(StringToIPAddressOrDie("0.0.1.5"), 16, "east", 443, "www");
  EXPECT(full.IsIPSpecified());
  EXPECT_EQ(full.ip(), StringToIPAddressOrDie("0.0.1.5"));
  EXPECT(full.IsSuffixMaskSpecified());
  EXPECT_EQ(full.suffix_mask(), 16);
  EXPECT(full.IsPrefixGroupSpecified());
  EXPECT_EQ(full.prefix_group(), "east");
  EXPECT(full.IsPortSpecified());
  EXPECT_EQ(full.port(), 443);
  EXPECT_EQ(full.identifier(), "www");

  const SuffixAndPortMapSpec bare(IPAddress(), -1, "", -1, "www");
  EXPECT_FALSE(bare.IsIPSpecified());
  EXPECT_FALSE(bare.IsSuffixMaskSpecified());
  EXPECT_FALSE(bare.IsPrefixGroupSpecified());
  EXPECT_FALSE(bare.IsPortSpecified());
}

TEST_CASE("A broken rule is a fatal check") {
  const IPAddress v4 = StringToIPAddressOrDie("0.0.1.5");
  EXPECT_DEATH(SuffixAndPortMapSpec(IPAddress(), 8, "", -1, "x"),
               "Check failed: IsInitializedAddress(ip) ");
  EXPECT_DEATH(SuffixAndPortMapSpec(v4, 33, "", -1, "x"),
               "Check failed: (0 <= suffix_mask) && (suffix_mask <= IPAddressLength(ip)) ");
  EXPECT_DEATH(SuffixAndPortMapSpec(v4, -2, "", -1, "x"),
               "Check failed: (0 <= suffix_mask) && (suffix_mask <= IPAddressLength(ip)) ");
  EXPECT_DEATH(SuffixAndPortMapSpec(v4, 32, "", 0, "x"), "Check failed: 0 < port ");
  EXPECT_DEATH(SuffixAndPortMapSpec(v4, 32, "", 65536, "x"), "Check failed: port <= 0xffff ");
  EXPECT_DEATH(SuffixAndPortMapSpec(v4, 32, "", 443, ""), "Check failed: !identifier.empty() ");
  // The limits themselves are accepted.
  SuffixAndPortMapSpec(StringToIPAddressOrDie("::5"), 128, "", 65535, "x");
  SuffixAndPortMapSpec(v4, 0, "", 1, "x");
}

}  // namespace
