#include "net/util/iptrie.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/binary_trie.h"

namespace {

IPTriePrefix P4(const char* range) { return IPTriePrefix(StringToIPRangeOrDie(range)); }
IP6TriePrefix P6(const char* range) { return IP6TriePrefix(StringToIPRangeOrDie(range)); }

typedef BinaryTrie<IPTriePrefix, int> Trie4;
typedef BinaryTrie<IP6TriePrefix, int> Trie6;

template <typename Trie>
std::vector<std::string> Keys(const Trie& trie) {
  std::vector<std::string> keys;
  for (const Trie* n = trie.GetFirst(); n != nullptr; n = trie.GetNext(n)) {
    keys.push_back(n->prefix().ToString());
  }
  return keys;
}

TEST_CASE("IPTriePrefix bits, lengths and common lengths") {
  EXPECT(P4("128.0.0.0/1").IsBitSet(0));
  EXPECT_FALSE(P4("10.0.0.0/8").IsBitSet(0));
  EXPECT(P4("10.0.0.0/8").IsBitSet(4));
  EXPECT_EQ(P4("10.0.0.0/8").prefix(), 0x0a000000u);
  EXPECT_EQ(P4("10.0.0.0/8").length(), 8);
  EXPECT_DEATH(P4("10.0.0.0/8").IsBitSet(32), "Check failed: pos < 32 (32 vs. 32) ");
  EXPECT_DEATH(P4("10.0.0.0/8").IsBitSet(-1), "Check failed: pos >= 0 (-1 vs. 0) ");

  IPTriePrefix key;
  key.Set(0xFFFFFFFFu, 0);
  EXPECT_EQ(key.prefix(), 0u);
  EXPECT_EQ(key.length(), 0);
  key.Set(0xFFFFFFFFu, 32);
  EXPECT_EQ(key.prefix(), 0xFFFFFFFFu);
  key.Set(0x0a0b0c0du, 12);
  EXPECT_EQ(key.ToString(), "10.0.0.0/12");
  EXPECT_DEATH(key.Set(1, -1), "Check failed: length >= 0 (-1 vs. 0) ");

  IPTriePrefix shortened = P4("10.1.2.0/24");
  shortened.Shorten(8);
  EXPECT_EQ(shortened.ToString(), "10.0.0.0/8");
  EXPECT_DEATH(shortened.Shorten(9), "Check failed: length <= length_ (9 vs. unsigned char value 8) ");

  EXPECT_EQ(P4("10.0.0.0/8").CommonLength(P4("10.1.0.0/16"), 0, 8), 8);
  EXPECT_EQ(P4("10.0.0.0/8").CommonLength(P4("11.0.0.0/8"), 0, 8), 7);
  EXPECT_EQ(P4("1.2.3.4/32").CommonLength(P4("1.2.3.5/32"), 0, 32), 31);
  EXPECT_EQ(P4("0.0.0.0/32").CommonLength(P4("128.0.0.0/32"), 0, 32), 0);
  EXPECT_EQ(P4("1.2.3.4/32").CommonLength(P4("1.2.3.4/32"), 0, 32), 32);
  EXPECT_DEATH(P4("10.0.0.0/8").CommonLength(P4("10.1.0.0/16"), 0, 9),
               "Check failed: end_length <= length() (9 vs. 8) ");
  EXPECT_DEATH(P4("10.1.0.0/16").CommonLength(P4("10.0.0.0/8"), 0, 9),
               "Check failed: end_length <= prefix.length() (9 vs. 8) ");
  EXPECT_EQ(P4("192.168.0.0/16").ToIPRange(), StringToIPRangeOrDie("192.168.0.0/16"));
  EXPECT_EQ(IPTriePrefix().ToString(), "0.0.0.0/0");
}

TEST_CASE("IP6TriePrefix bits, lengths and common lengths") {
  const IP6TriePrefix low_top = P6("::8000:0:0:0/65");
  EXPECT(low_top.IsBitSet(64));
  EXPECT_FALSE(low_top.IsBitSet(63));
  EXPECT(P6("8000::/1").IsBitSet(0));
  EXPECT(P6("::1/128").IsBitSet(127));
  EXPECT_DEATH(P6("::1/128").IsBitSet(128), "Check failed: pos < 128 (128 vs. 128) ");
  EXPECT_EQ(P6("2001:db8::/32").CommonLength(P6("2001:db9::/32"), 0, 32), 31);
  EXPECT_EQ(P6("::2/128").CommonLength(P6("::3/128"), 0, 128), 127);
  EXPECT_EQ(P6("::/128").CommonLength(P6("0:0:0:1::/128"), 0, 128), 63);
  EXPECT_EQ(P6("::/128").CommonLength(P6("::1:0:0:0/128"), 0, 128), 79);
  EXPECT_EQ(P6("2001:db8::/32").CommonLength(P6("2001:db8::/64"), 0, 32), 32);

  IP6TriePrefix key;
  key.Set(~uint128(0), 0);
  EXPECT(key.prefix() == uint128(0));
  key.Set(~uint128(0), 68);
  EXPECT_EQ(key.ToString(), "ffff:ffff:ffff:ffff:f000::/68");
  key.Shorten(16);
  EXPECT_EQ(key.ToString(), "ffff::/16");
  EXPECT_EQ(IP6TriePrefix().ToString(), "::/0");
  EXPECT_EQ(P6("2001:db8::/32").ToIPRange(), StringToIPRangeOrDie("2001:db8::/32"));
}

TEST_CASE("a key from the empty range is fatal") {
  EXPECT_DEATH(IPTriePrefix(IPRange::UnsafeConstruct(IPAddress(), -1)),
               "Unknown address family 0");
}

TEST_CASE("two sibling /16s hang under a glue /15") {
  Trie4 trie;
  bool added;
  Trie4* a = trie.Add(P4("10.0.0.0/16"), 1, &added);
  Trie4* b = trie.Add(P4("10.1.0.0/16"), 2, &added);
  EXPECT(trie.Find(P4("10.0.0.0/15")) == nullptr);
  EXPECT_EQ(trie.FindLongest(P4("10.0.5.5/32")), a);
  EXPECT(trie.FindLongest(P4("10.2.0.0/16")) == nullptr);
  Trie4* glue = trie.Add(P4("10.0.0.0/15"), 3, &added);
  EXPECT(added);
  EXPECT_EQ(trie.FindLongest(P4("10.1.200.1/32")), b);
  EXPECT_EQ(trie.FindLongest(P4("10.0.0.0/15")), glue);
  EXPECT_EQ(Keys(trie), (std::vector<std::string>{"10.0.0.0/15", "10.0.0.0/16", "10.1.0.0/16"}));
}

TEST_CASE("deleting one of two siblings removes their glue node") {
  Trie4 trie;
  bool added;
  Trie4* a = trie.Add(P4("10.0.0.0/16"), 1, &added);
  trie.Add(P4("10.1.0.0/16"), 2, &added)->Delete();
  EXPECT_EQ(Keys(trie), (std::vector<std::string>{"10.0.0.0/16"}));
  // The /16 is the root's child again: the /15 node is gone.
  EXPECT(trie.Find(P4("10.0.0.0/15")) == nullptr);
  EXPECT_EQ(trie.Add(P4("10.0.0.0/16"), 9, &added), a);
  EXPECT_FALSE(added);
}

TEST_CASE("a /16 inside a /8 hangs directly under it and moves up when it goes") {
  Trie4 trie;
  bool added;
  Trie4* eight = trie.Add(P4("10.0.0.0/8"), 1, &added);
  Trie4* sixteen = trie.Add(P4("10.1.0.0/16"), 2, &added);
  EXPECT_EQ(trie.FindLongest(P4("10.1.2.3/32")), sixteen);
  EXPECT_EQ(trie.FindLongest(P4("10.2.2.3/32")), eight);
  eight->Delete();
  EXPECT_EQ(trie.FindLongest(P4("10.1.2.3/32")), sixteen);
  EXPECT(trie.FindLongest(P4("10.2.2.3/32")) == nullptr);
  EXPECT_EQ(Keys(trie), (std::vector<std::string>{"10.1.0.0/16"}));
}

TEST_CASE("iteration is in pre-order: ascending, a prefix before what it holds") {
  Trie4 trie;
  bool added;
  for (const char* r : {"192.168.0.0/16", "10.1.0.0/16", "0.0.0.0/0", "10.0.0.0/8"}) {
    trie.Add(P4(r), 0, &added);
  }
  EXPECT_EQ(Keys(trie), (std::vector<std::string>{"0.0.0.0/0", "10.0.0.0/8", "10.1.0.0/16",
                                                  "192.168.0.0/16"}));
  Trie6 trie6;
  for (const char* r : {"2001:db8::1/128", "::/0", "2001:db8::/32", "::1/128", "fe80::/10"}) {
    trie6.Add(P6(r), 0, &added);
  }
  EXPECT_EQ(Keys(trie6), (std::vector<std::string>{"::/0", "::1/128", "2001:db8::/32",
                                                   "2001:db8::1/128", "fe80::/10"}));
}

TEST_CASE("an empty trie logs its glue root when freed at verbosity 2") {
  const int old_level = SetVLOGLevel("binary_trie", 2);
  const testing::ChildResult r = testing::RunInChild([] {
    { Trie4 trie4; }
    { Trie6 trie6; }
  });
  SetVLOGLevel("binary_trie", old_level);
  EXPECT_MESSAGE(r.err.find("] Freeing *0.0.0.0/0\n") != std::string::npos, r.Describe());
  EXPECT_MESSAGE(r.err.find("] Freeing *::/0\n") != std::string::npos, r.Describe());
}

}  // namespace
