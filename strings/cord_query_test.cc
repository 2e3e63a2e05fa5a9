#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "strings/cord.h"
#include "strings/cord_rep.h"
#include "strings/cord_test_util.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/hash/fingerprint.h"
#include "util/hash/hash_to_32.h"

namespace {

using cord_testing::AllShapes;
using cord_testing::Dump;
using cord_testing::MakeCord;
using cord_testing::MakeExternal;
using cord_testing::MakeFlat;
using cord_testing::MakeSubstring;
using cord_testing::Pattern;
using cord_testing::Shape;

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The reference: the first n bytes of each side, then the shorter first.
int ReferencePrefixCompare(const std::string& a, const std::string& b, size_t n) {
  return Sign(a.substr(0, n).compare(b.substr(0, n)));
}

TEST_CASE("ComparePrefix with a view compares only the given count") {
  struct Case {
    std::string cord;
    std::string view;
    size_t count;
    int result;
  } cases[] = {
      {"ab", "ab", 5, 0},      {"abc", "ab", 5, 1},     {"abc", "abd", 2, 0},
      {"abc", "abd", 3, -1},   {"", "", 0, 0},          {"", "x", 1, -1},
      {"x", "", 1, 1},         {"\x80", "\x7f", 1, 1},  {"ab", "abc", 9, -1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.cord);
    CAPTURE(c.view);
    CAPTURE(c.count);
    for (const Cord& cord : AllShapes(c.cord)) {
      EXPECT_EQ(cord.ComparePrefix(c.view, c.count), c.result);
      EXPECT_EQ(cord.ComparePrefix(Cord(c.view), c.count), c.result);
    }
  }
  EXPECT_EQ(Cord().CompareTo(StringPiece()), 0);
  EXPECT_EQ(Cord("a").CompareTo(StringPiece()), 1);
  EXPECT_EQ(Cord("\x80").CompareTo(Cord("\x7f")), 1);
  EXPECT(Cord("\x7f") < Cord("\x80"));
}

TEST_CASE("comparison ignores tree shape") {
  std::mt19937 rng(4242);
  std::vector<std::string> values = {"", "a", "b", "ab", "ba"};
  for (int i = 0; i < 24; ++i) {
    std::string s(rng() % 150, 'a');
    for (char& ch : s) ch = static_cast<char>('a' + rng() % 2);
    values.push_back(s);
    if (!s.empty()) {
      s[rng() % s.size()] = 'c';  // a near neighbour
      values.push_back(s);
    }
  }
  for (const std::string& a : values) {
    const std::vector<Cord> left = AllShapes(a);
    for (const std::string& b : values) {
      const int want = Sign(a.compare(b));
      const std::vector<Cord> right = AllShapes(b);
      for (size_t i = 0; i < left.size(); i += 3) {
        const Cord& x = left[i];
        const Cord& y = right[(i * 7) % right.size()];
        if (x.CompareTo(y) != want || x.CompareTo(b) != want || (x == y) != (want == 0) ||
            (x < y) != (want < 0)) {
          CAPTURE(a);
          CAPTURE(b);
          CAPTURE(i);
          EXPECT_EQ(x.CompareTo(y), want);
          EXPECT_EQ(x.CompareTo(b), want);
        }
        const size_t n = (i * 13) % (a.size() + 3);
        if (x.ComparePrefix(y, n) != ReferencePrefixCompare(a, b, n) ||
            x.ComparePrefix(b, n) != ReferencePrefixCompare(a, b, n)) {
          CAPTURE(a);
          CAPTURE(b);
          CAPTURE(n);
          EXPECT_EQ(x.ComparePrefix(y, n), ReferencePrefixCompare(a, b, n));
          EXPECT_EQ(x.ComparePrefix(b, n), ReferencePrefixCompare(a, b, n));
        }
      }
    }
  }
}

TEST_CASE("two Cords with the same root compare equal at once") {
  const Cord a(Pattern(5000));
  const Cord b(a);
  EXPECT_EQ(a.CompareTo(b), 0);
  EXPECT(a == b);
}

TEST_CASE("Get reads any byte of any shape") {
  const std::string bytes = Pattern(300);
  for (const Cord& c : AllShapes(bytes)) {
    for (size_t i = 0; i < bytes.size(); i += 7) {
      if (c.Get(i) != bytes[i]) {
        CAPTURE(i);
        EXPECT_EQ(c.Get(i), bytes[i]);
      }
    }
    EXPECT_EQ(c.Get(bytes.size() - 1), bytes.back());
  }
  EXPECT_EQ(Cord("xyz").Get(2), 'z');
  EXPECT_DEATH(Cord("xyz").Get(3), "i < size()");
  EXPECT_DEATH(Cord(Pattern(100)).Get(100), "i < size()");
}

TEST_CASE("GetFlat gives contiguous bytes and refuses a CONCAT") {
  StringPiece flat;
  const Cord inline_cord("hi");
  EXPECT(inline_cord.GetFlat(&flat));
  EXPECT_EQ(flat, "hi");
  const Cord one_flat(Pattern(100));
  EXPECT(one_flat.GetFlat(&flat));
  EXPECT_EQ(flat, Pattern(100));
  const Cord sub = CordTestPeer::FromTree(MakeSubstring("middle"));
  EXPECT(sub.GetFlat(&flat));
  EXPECT_EQ(flat, "middle");
  const Cord ext = CordTestPeer::FromTree(MakeExternal("outside"));
  EXPECT(ext.GetFlat(&flat));
  EXPECT_EQ(flat, "outside");
  EXPECT_FALSE(Cord(Pattern(5000)).GetFlat(&flat));
  EXPECT_DEATH(Cord::GetFlatAux(nullptr, &flat), "Check failed: rep != __null ");
}

TEST_CASE("export writes every byte of every shape") {
  for (size_t n : {0, 9, 64, 300, 9000}) {
    CAPTURE(n);
    const std::string bytes = Pattern(n);
    for (const Cord& c : AllShapes(bytes)) {
      EXPECT_EQ(c.ToString(), bytes);
      std::string s = "keep";
      c.AppendTo(&s);
      EXPECT_EQ(s, "keep" + bytes);
      c.CopyTo(&s);
      EXPECT_EQ(s, bytes);
      std::string array(n + 1, '#');
      c.CopyToArray(&array[0]);
      EXPECT_EQ(array, bytes + "#");
      std::ostringstream os;
      os << c;
      EXPECT_EQ(os.str(), bytes);
    }
  }
}

TEST_CASE("Fingerprint and HashTo32 of a Cord are those of its bytes") {
  EXPECT_EQ(Cord("abc").Fingerprint(), 0x251E4793C1E0C8D4u);
  EXPECT_EQ(Cord().Fingerprint(), 0xBD49D10D10CBEE50u);
  EXPECT_EQ(Cord().HashTo32(), 0x5BC18CC0u);
  EXPECT_EQ(Cord("abcdefgh").HashTo32(), 0x9B5B035Fu);
  for (size_t n : {0, 1, 3, 11, 12, 13, 25, 64, 65, 300, 5000}) {
    CAPTURE(n);
    const std::string bytes = Pattern(n);
    const uint64 fp = Fingerprint(bytes.data(), n);
    const uint32 h = HashTo32(bytes.data(), n);
    for (const Cord& c : AllShapes(bytes)) {
      EXPECT_EQ(c.Fingerprint(), fp);
      EXPECT_EQ(c.HashTo32(), h);
    }
  }
}

TEST_CASE("MemoryUsage counts the object and every node") {
  EXPECT_EQ(Cord().MemoryUsage(), 16u);
  EXPECT_EQ(Cord("inline").MemoryUsage(), 16u);
  EXPECT_EQ(Cord(Pattern(20)).MemoryUsage(), 64u);  // the 48-byte class
  // CONCAT 32 + a 4083-byte flat (4096) + a 1-byte flat (32).
  EXPECT_EQ(Cord(Pattern(4084)).MemoryUsage(), 16u + 32 + 4096 + 32);
  // SUBSTRING 32 over a flat of 10 bytes (32).
  EXPECT_EQ(CordTestPeer::FromTree(MakeSubstring("012345")).MemoryUsage(), 16u + 32 + 32);
  EXPECT_EQ(CordTestPeer::FromTree(MakeExternal("abc")).MemoryUsage(), 16u + 32 + 3);
  // A node reached along two paths counts twice.
  CordRep* flat = MakeFlat(Pattern(20));
  const Cord twice = CordTestPeer::FromTree(
      cord_internal::RawConcat(cord_internal::Ref(flat), flat));
  EXPECT_EQ(twice.MemoryUsage(), 16u + 32 + 48 + 48);
}

TEST_CASE("DumpTreeStructure writes one line per node") {
  EXPECT_EQ(Dump(Cord("hi")), "inline []\n");
  EXPECT_EQ(Dump(Cord("hi"), true), "inline [hi]\n");
  EXPECT_EQ(Dump(Cord("a\n")  , true), "inline [a\\n]\n");

  const Cord two = CordTestPeer::FromTree(
      cord_internal::RawConcat(MakeFlat("left"), MakeExternal("right")));
  EXPECT_EQ(Dump(two),
            "  1       9 [] b CONCAT depth=1\n"
            "  1       4 [] b  FLAT cap=19 []\n"
            "  1       5 [] b  EXTERNAL []\n");
  const Cord copy(two);
  const Cord sub = CordTestPeer::FromTree(
      cord_internal::RawConcat(MakeSubstring("ab\x01"), MakeFlat("z")));
  EXPECT_EQ(Dump(two),
            "  2       9 [] b CONCAT depth=1\n"
            "  1       4 [] b  FLAT cap=19 []\n"
            "  1       5 [] b  EXTERNAL []\n");

  std::ostringstream want;
  CordRep* root = CordTestPeer::Root(sub);
  CordRep* substring = root->concat.left;
  want << "  1       4 [" << static_cast<const void*>(root) << "] b CONCAT depth=1\n"
       << "  1       3 [" << static_cast<const void*>(substring)
       << "] b  SUBSTRING @ 2\n"
       << "  1       7 [" << static_cast<const void*>(substring->substring.child)
       << "] b   FLAT cap=19 [<<ab\\001>>]\n"
       << "  1       1 [" << static_cast<const void*>(root->concat.right)
       << "] b  FLAT cap=19 [z]\n";
  EXPECT_EQ(Dump(sub, true), want.str());
}

TEST_CASE("DumpTreeStructure marks unbalanced nodes with u") {
  CordRep* root = MakeFlat("f");
  for (int i = 0; i < 16; ++i) root = cord_internal::RawConcat(root, MakeFlat("x"));
  const Cord deep = CordTestPeer::FromTree(root);
  const std::string dump = Dump(deep);
  EXPECT_EQ(dump.substr(0, 33), "  1      17 [] u CONCAT depth=16\n");
  EXPECT_NE(dump.find("  1      16 [] b  CONCAT depth=15\n"), std::string::npos);
  EXPECT_NE(dump.find("                FLAT cap=19 []\n"), std::string::npos);
}

TEST_CASE("VerifyTree reports a broken node with its tree and dies") {
  EXPECT_DEATH(
      {
        CordRep* concat = cord_internal::RawConcat(MakeFlat("ab"), MakeFlat("cd"));
        concat->length = 5;
        cord_internal::VerifyTree(concat);
      },
      "node->length == node->concat.left->length + node->concat.right->length");
  const testing::ChildResult result = testing::RunInChild([] {
    CordRep* flat = MakeFlat("abc");
    flat->length = 20;
    cord_internal::VerifyTree(flat);
  });
  EXPECT(result.died());
  EXPECT_NE(result.err.find("Error at node "), std::string::npos);
  EXPECT_NE(result.err.find(" in:"), std::string::npos);
  EXPECT_NE(result.err.find("node->length <= FlatArraySize(node->tag)"), std::string::npos);
  EXPECT_NE(result.out.find("  1      20 [0x"), std::string::npos);
  EXPECT_NE(result.out.find("FLAT cap=19 [abc"), std::string::npos);
  EXPECT_DEATH(
      {
        CordRep* sub = MakeSubstring("abc");
        sub->substring.start = 7;
        cord_internal::VerifyTree(sub);
      },
      "node->substring.start < node->substring.child->length");
  EXPECT_DEATH(
      {
        CordRep* sub = MakeSubstring("abc");
        sub->length = 6;
        cord_internal::VerifyTree(sub);
      },
      "node->substring.start + node->length <= node->substring.child->length");
  EXPECT_DEATH(
      {
        CordRep* ext = MakeExternal("abc");
        ext->external.base = nullptr;
        cord_internal::VerifyTree(ext);
      },
      "Check failed: node->external.base != NULL ");
  EXPECT_EQ(cord_internal::VerifyTree(nullptr), nullptr);
}

}  // namespace
