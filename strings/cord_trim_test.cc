#include <string>
#include <vector>

#include "strings/cord.h"
#include "strings/cord_rep.h"
#include "strings/cord_test_util.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using cord_testing::AllShapes;
using cord_testing::Dump;
using cord_testing::Leaves;
using cord_testing::MakeExternal;
using cord_testing::Pattern;

typedef std::vector<std::string> Strings;

// Every node of the Cord's tree keeps its invariants, and no SUBSTRING
// stands over anything but a flat or an external node.
void ExpectSoundTree(const Cord& c) {
  CordRep* root = CordTestPeer::Root(c);
  if (root == nullptr) return;
  std::vector<CordRep*> stack = {root};
  while (!stack.empty()) {
    CordRep* rep = stack.back();
    stack.pop_back();
    cord_internal::VerifyTree(rep);
    EXPECT_NE(rep->length, 0u);
    if (rep->tag == CONCAT) {
      stack.push_back(rep->concat.left);
      stack.push_back(rep->concat.right);
    } else if (rep->tag == SUBSTRING) {
      const uint8 child = rep->substring.child->tag;
      EXPECT((child >= FLAT || child == EXTERNAL));
    }
  }
}

TEST_CASE("RemovePrefix of a sole-owned flat makes a SUBSTRING") {
  Cord c(Pattern(20));
  c.RemovePrefix(1);
  EXPECT_EQ(Dump(c),
            "  1      19 [] b SUBSTRING @ 1\n"
            "  1      20 [] b  FLAT cap=35 []\n");
  EXPECT_EQ(c.ToString(), Pattern(20).substr(1));
  c.RemovePrefix(2);  // the starts add up: no substring of a substring
  EXPECT_EQ(Dump(c),
            "  1      17 [] b SUBSTRING @ 3\n"
            "  1      20 [] b  FLAT cap=35 []\n");

  Cord d(Pattern(20));
  d.RemovePrefix(20);
  EXPECT(d.empty());
  EXPECT_EQ(CordTestPeer::Root(d), nullptr);
  EXPECT_DEATH(Cord(Pattern(20)).RemovePrefix(21), "size() >= n");

  Cord e("inline bytes");
  e.RemovePrefix(7);
  EXPECT_EQ(e.ToString(), "bytes");
  EXPECT_DEATH(Cord("abc").RemovePrefix(4), "size() >= n");
}

TEST_CASE("RemoveSuffix shortens a sole-owned flat in place") {
  Cord c(Pattern(20));
  CordRep* flat = CordTestPeer::Root(c);
  c.RemoveSuffix(1);
  EXPECT_EQ(CordTestPeer::Root(c), flat);
  EXPECT_EQ(Dump(c), "  1      19 [] b FLAT cap=35 []\n");

  const Cord other(c);
  c.RemoveSuffix(1);
  EXPECT_EQ(Dump(c),
            "  1      18 [] b SUBSTRING @ 0\n"
            "  2      19 [] b  FLAT cap=35 []\n");
  EXPECT_EQ(other.ToString(), Pattern(19));
  EXPECT_EQ(c.ToString(), Pattern(18));

  // An external leaf is never cut in place.
  Cord e = CordTestPeer::FromTree(MakeExternal("external bytes"));
  e.RemoveSuffix(6);
  EXPECT_EQ(Leaves(e), (Strings{"SUBSTRING:8"}));
  EXPECT_EQ(e.ToString(), "external");

  Cord i("inline");
  i.RemoveSuffix(4);
  EXPECT_EQ(i.ToString(), "in");
  i.RemoveSuffix(2);
  EXPECT(i.empty());
  EXPECT_DEATH(Cord("abc").RemoveSuffix(4), "size() >= n");
}

TEST_CASE("cutting a tree shares every subtree off the cut path") {
  Cord c(Pattern(3 * 4083));  // three full flats
  const Cord copy(c);
  c.RemovePrefix(5000);
  c.RemoveSuffix(100);
  EXPECT_EQ(c.ToString(), Pattern(3 * 4083).substr(5000, 3 * 4083 - 5100));
  EXPECT_EQ(Leaves(c), (Strings{"SUBSTRING:3166", "SUBSTRING:3983"}));
  EXPECT_EQ(copy.ToString(), Pattern(3 * 4083));
}

TEST_CASE("trimming any shape keeps its bytes and a sound tree") {
  const std::string bytes = Pattern(300);
  const size_t counts[] = {0, 1, 7, 63, 64, 65, 150, 299, 300};
  for (size_t n : counts) {
    CAPTURE(n);
    // Each shape is the sole owner of its tree until copied.
    std::vector<Cord> shapes = AllShapes(bytes);
    for (Cord& original : shapes) {
      {
        Cord a(original);
        a.RemovePrefix(n);
        EXPECT_EQ(a.ToString(), bytes.substr(n));
        ExpectSoundTree(a);
        Cord b(original);
        b.RemoveSuffix(n);
        EXPECT_EQ(b.ToString(), bytes.substr(0, 300 - n));
        ExpectSoundTree(b);
        EXPECT_EQ(original.ToString(), bytes);
      }
      original.RemoveSuffix(n);  // in place where the path is ours alone
      EXPECT_EQ(original.ToString(), bytes.substr(0, 300 - n));
      ExpectSoundTree(original);
    }
  }
}

TEST_CASE("Subcord clamps its range and shares what it can") {
  const Cord twenty(Pattern(20));
  const Cord sub = twenty.Subcord(5, 100);
  EXPECT_EQ(sub.ToString(), Pattern(20).substr(5));
  EXPECT_EQ(CordTestPeer::Root(sub), nullptr);  // 15 bytes: inline

  const Cord big(Pattern(5000));
  const Cord whole = big.Subcord(0, big.size());
  EXPECT_EQ(CordTestPeer::Root(whole), CordTestPeer::Root(big));
  EXPECT_EQ(big.Internal_GetReferenceCount(), 2);

  EXPECT(big.Subcord(5001, 3).empty());
  EXPECT(big.Subcord(4999, 0).empty());
  EXPECT_EQ(Cord("inline").Subcord(2, 3).ToString(), "lin");
  EXPECT_EQ(Cord("inline").Subcord(9, 3).ToString(), "");

  const std::string bytes = Pattern(300);
  const size_t positions[] = {0, 1, 30, 64, 200, 284, 299};
  const size_t sizes[] = {0, 1, 15, 16, 100, 300};
  for (const Cord& c : AllShapes(bytes)) {
    for (size_t pos : positions) {
      for (size_t n : sizes) {
        const Cord s = c.Subcord(pos, n);
        const std::string want = bytes.substr(pos, n);
        if (s.ToString() != want) {
          CAPTURE(pos);
          CAPTURE(n);
          EXPECT_EQ(s.ToString(), want);
        }
        EXPECT_EQ(CordTestPeer::Root(s) == nullptr, want.size() <= 15);
        ExpectSoundTree(s);
      }
    }
  }
}

TEST_CASE("NewSubstring of nothing drops the child") {
  CordRep* flat = cord_testing::MakeFlat("abc");
  cord_internal::Ref(flat);
  EXPECT_EQ(cord_internal::NewSubstring(flat, 1, 0), nullptr);
  EXPECT_EQ(flat->refcount, 1);
  EXPECT_DEATH(cord_internal::NewSubstring(flat, 2, 2), "offset + length <= child->length");
  cord_internal::Unref(flat);
}

}  // namespace
