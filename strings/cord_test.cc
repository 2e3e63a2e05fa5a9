#include "strings/cord.h"

#include <string>
#include <thread>
#include <vector>

#include "strings/cord_reader.h"
#include "strings/cord_rep.h"
#include "strings/cord_test_util.h"
#include "strings/memblock.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/coding/varint.h"

namespace {

using cord_testing::Dump;
using cord_testing::Leaves;
using cord_testing::MakeCord;
using cord_testing::MakeFlat;
using cord_testing::Pattern;
using cord_testing::Shape;

typedef std::vector<std::string> Strings;

// Counts the releases of external memory.
struct ReleaseLog {
  int calls = 0;
  std::string last_data;
  static void Release(StringPiece data, void* arg) {
    ReleaseLog* log = static_cast<ReleaseLog*>(arg);
    ++log->calls;
    log->last_data = data.ToString();
  }
};

// A borrowed-memory block that counts its destruction.
class CountedBlock : public NoCleanupMemBlock {
 public:
  CountedBlock(std::string* bytes, int* destroyed)
      : NoCleanupMemBlock(&(*bytes)[0], bytes->size()), destroyed_(destroyed) {}
  ~CountedBlock() override { ++*destroyed_; }

 private:
  int* const destroyed_;
};

TEST_CASE("Cord holds up to 15 bytes inline and 16 in one flat of capacity 19") {
  for (size_t n : {0, 1, 15}) {
    CAPTURE(n);
    const Cord c(Pattern(n));
    EXPECT_EQ(c.size(), n);
    EXPECT_EQ(c.empty(), n == 0);
    EXPECT_EQ(c.ToString(), Pattern(n));
    EXPECT_EQ(CordTestPeer::Root(c), nullptr);
    EXPECT_EQ(c.Internal_GetReferenceCount(), 1);
    EXPECT_EQ(c.MemoryUsage(), 16u);
  }
  const Cord c(Pattern(16));
  EXPECT_EQ(Dump(c), "  1      16 [] b FLAT cap=19 []\n");
  EXPECT_EQ(c.ToString(), Pattern(16));
}

TEST_CASE("Cord splits long bytes into flats of at most 4083 bytes") {
  const Cord c(Pattern(4084));
  EXPECT_EQ(Dump(c),
            "  1    4084 [] b CONCAT depth=1\n"
            "  1    4083 [] b  FLAT cap=4083 []\n"
            "  1       1 [] b  FLAT cap=19 []\n");
  EXPECT_EQ(c.ToString(), Pattern(4084));

  // Nine chunks join pairwise: depth ceil(log2(9)) = 4.
  const Cord nine(Pattern(8 * 4083 + 5));
  CordRep* root = CordTestPeer::Root(nine);
  EXPECT_EQ(cord_internal::Depth(root), 4);
  EXPECT_EQ(nine.ToString(), Pattern(8 * 4083 + 5));
}

TEST_CASE("NewFlat takes the smallest size class that holds the bytes") {
  const size_t capacities[] = {19,  35,  51,   67,   83,   115,  147,  179,  211,
                               243, 307, 371,  435,  499,  627,  755,  1011, 1267,
                               1523, 2035, 2291, 2547, 3059, 3315, 4083};
  size_t previous = 0;
  for (size_t cap : capacities) {
    CAPTURE(cap);
    for (size_t n : {previous + 1, cap}) {
      CAPTURE(n);
      CordRep* flat = cord_internal::NewFlat(n);
      EXPECT_EQ(cord_internal::FlatArraySize(flat->tag), cap);
      EXPECT_EQ(cord_internal::kFlatClassSize[flat->tag], cap + 13);
      EXPECT_EQ(flat->length, cap);
      EXPECT_EQ(flat->refcount, 1);
      cord_internal::Unref(flat);
    }
    previous = cap;
  }
  for (size_t n : {size_t{0}, size_t{4084}, size_t{1} << 40}) {
    CAPTURE(n);
    CordRep* flat = cord_internal::NewFlat(n);
    EXPECT_EQ(cord_internal::FlatArraySize(flat->tag), n == 0 ? 19u : 4083u);
    cord_internal::Unref(flat);
  }
  EXPECT_DEATH(cord_internal::FlatArraySize(SUBSTRING), "tag >= FLAT");
}

TEST_CASE("appends fill the last flat in place and then add a flat with spare room") {
  Cord c(std::string(10, 'a'));
  c.Append(std::string(10, 'b'));
  EXPECT_EQ(Dump(c), "  1      20 [] b FLAT cap=35 []\n");
  CordRep* flat = CordTestPeer::Root(c);
  c.Append(std::string(10, 'c'));
  EXPECT_EQ(CordTestPeer::Root(c), flat);
  EXPECT_EQ(Dump(c), "  1      30 [] b FLAT cap=35 []\n");
  // 5 bytes fill the flat; the other 15 go into a flat asked for
  // 15 + 35 / 16 = 17 bytes.
  c.Append(std::string(20, 'd'));
  EXPECT_EQ(Dump(c),
            "  1      50 [] b CONCAT depth=1\n"
            "  1      35 [] b  FLAT cap=35 []\n"
            "  1      15 [] b  FLAT cap=19 []\n");
  EXPECT_EQ(c.ToString(), std::string(10, 'a') + std::string(10, 'b') +
                              std::string(10, 'c') + std::string(20, 'd'));
  // The CONCAT root is ours alone: its right flat takes 4 more in place.
  c.Append("eeee");
  EXPECT_EQ(Leaves(c), (Strings{"FLAT:35", "FLAT:19"}));
  EXPECT_EQ(c.size(), 54u);
  // A shared last flat is not written.
  const Cord copy(c);
  c.Append("f");
  EXPECT_EQ(Leaves(c), (Strings{"FLAT:35", "FLAT:19", "FLAT:1"}));
  EXPECT_EQ(copy.size(), 54u);
  EXPECT_EQ(c.ToString(), copy.ToString() + "f");
}

TEST_CASE("appending more than one flat's worth to an inline Cord") {
  for (size_t inline_size : {0, 7}) {
    CAPTURE(inline_size);
    Cord c(Pattern(inline_size));
    const std::string more(5000, 'z');
    c.Append(more);
    EXPECT_EQ(c.ToString(), Pattern(inline_size) + more);
    EXPECT_EQ(c.size(), inline_size + 5000);
  }
  Cord c("0123456789");
  c.Append(std::string(4073, 'x'));  // exactly one full flat
  EXPECT_EQ(Leaves(c), (Strings{"FLAT:4083"}));
}

TEST_CASE("appending a Cord shares it from 512 bytes on and copies below") {
  const Cord small(Pattern(511));
  const Cord large(Pattern(512));
  Cord a;
  a.Append(small);
  EXPECT_EQ(small.Internal_GetReferenceCount(), 1);
  EXPECT_NE(CordTestPeer::Root(a), CordTestPeer::Root(small));
  EXPECT_EQ(a.ToString(), Pattern(511));
  Cord b;
  b.Append(large);
  EXPECT_EQ(large.Internal_GetReferenceCount(), 2);
  EXPECT_EQ(CordTestPeer::Root(b), CordTestPeer::Root(large));

  // A small Cord whose root is not a flat is read fragment by fragment.
  const Cord pieces = MakeCord(Pattern(300), {100, 100}, Shape::kLeftDeep);
  Cord c("head");
  c.Append(pieces);
  EXPECT_EQ(c.ToString(), "head" + Pattern(300));
  EXPECT_EQ(pieces.Internal_GetReferenceCount(), 1);
  for (const std::string& leaf : Leaves(c)) {
    CAPTURE(leaf);
    EXPECT_EQ(leaf.substr(0, 5), "FLAT:");
  }
  // An inline one is copied.
  c.Append(Cord("tail"));
  EXPECT_EQ(c.ToString(), "head" + Pattern(300) + "tail");
}

TEST_CASE("appending a Cord to itself doubles it") {
  for (size_t n : {0, 5, 300, 600}) {
    CAPTURE(n);
    Cord c(Pattern(n));
    c.Append(c);
    EXPECT_EQ(c.ToString(), Pattern(n) + Pattern(n));
  }
}

TEST_CASE("Prepend shares trees and turns even short bytes into a tree") {
  Cord c("world");
  c.Prepend(StringPiece("hello "));
  EXPECT_EQ(c.ToString(), "hello world");
  EXPECT_EQ(Leaves(c), (Strings{"FLAT:6", "FLAT:5"}));

  const Cord front(Pattern(40));
  Cord d("end");
  d.Prepend(front);
  EXPECT_EQ(front.Internal_GetReferenceCount(), 2);
  EXPECT_EQ(d.ToString(), Pattern(40) + "end");

  Cord e;
  e.Prepend(Cord("ab"));
  EXPECT_EQ(Leaves(e), (Strings{"FLAT:2"}));
  e.Prepend(Cord());
  e.Prepend(StringPiece());
  EXPECT_EQ(e.ToString(), "ab");
}

TEST_CASE("external memory is adopted and released exactly once") {
  ReleaseLog empty_log;
  Cord c("abc");
  c.AppendExternalMemory(StringPiece(), &empty_log, ReleaseLog::Release);
  EXPECT_EQ(empty_log.calls, 1);
  EXPECT_EQ(c.ToString(), "abc");

  ReleaseLog log;
  const char* const bytes = "xyz";
  {
    Cord a;
    a.AppendExternalMemory(StringPiece(bytes, 3), &log, ReleaseLog::Release);
    EXPECT_EQ(Leaves(a), (Strings{"EXTERNAL:3"}));
    StringPiece flat;
    REQUIRE(a.GetFlat(&flat));
    EXPECT_EQ(flat.data(), bytes);  // not copied
    Cord b(a);
    Cord d("12");
    d.Append(b);  // copied: under 512 bytes
    a.Clear();
    EXPECT_EQ(log.calls, 0);
    EXPECT_EQ(d.ToString(), "12xyz");
  }
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.last_data, "xyz");
}

TEST_CASE("memory blocks are adopted without copying and destroyed once") {
  std::string bytes(700, 'm');
  int destroyed = 0;
  {
    Cord c(new CountedBlock(&bytes, &destroyed));
    StringPiece flat;
    REQUIRE(c.GetFlat(&flat));
    EXPECT_EQ(flat.data(), bytes.data());
    Cord d;
    d.Append(c);  // shared
    c.Clear();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(d.ToString(), bytes);
  }
  EXPECT_EQ(destroyed, 1);

  std::string none;
  int empty_destroyed = 0;
  Cord e;
  e.AppendMemBlock(new CountedBlock(&none, &empty_destroyed));
  EXPECT_EQ(empty_destroyed, 1);
  EXPECT(e.empty());
}

TEST_CASE("AppendVarint writes the varint encodings") {
  struct Case {
    uint64 value;
    std::string bytes;
  } cases[] = {
      {0, std::string(1, '\0')},
      {127, "\x7f"},
      {300, "\xac\x02"},
      {0xffffffffu, "\xff\xff\xff\xff\x0f"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    Cord a;
    a.AppendVarint32(static_cast<uint32>(c.value));
    EXPECT_EQ(a.ToString(), c.bytes);
    Cord b;
    b.AppendVarint64(c.value);
    EXPECT_EQ(b.ToString(), c.bytes);
  }
  Cord big;
  big.AppendVarint64(~uint64{0});
  EXPECT_EQ(big.ToString(), std::string(9, '\xff') + "\x01");
}

TEST_CASE("GetAppendRegion lends room at the end, growing the Cord at once") {
  Cord c;
  char* region = nullptr;
  size_t n = 7;
  c.GetAppendRegion(&region, &n, 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(region, nullptr);
  EXPECT(c.empty());

  c.GetAppendRegion(&region, &n, 100);
  EXPECT_EQ(n, 100u);
  EXPECT_EQ(c.size(), 100u);
  EXPECT_EQ(Dump(c), "  1     100 [] b FLAT cap=115 []\n");
  memset(region, 'a', n);

  // The same flat has 15 bytes left.
  c.GetAppendRegion(&region, &n, 100);
  EXPECT_EQ(n, 15u);
  memset(region, 'b', n);
  EXPECT_EQ(c.ToString(), std::string(100, 'a') + std::string(15, 'b'));

  // Full: a new flat of max(length, max_length) is joined.
  c.GetAppendRegion(&region, &n, 10);
  EXPECT_EQ(n, 10u);
  memset(region, 'c', n);
  EXPECT_EQ(Leaves(c), (Strings{"FLAT:115", "FLAT:10"}));
  // The CONCAT root is ours: its right flat (capacity 115) lends more.
  c.GetAppendRegion(&region, &n, 5);
  EXPECT_EQ(n, 5u);
  memset(region, 'd', n);
  EXPECT_EQ(Leaves(c), (Strings{"FLAT:115", "FLAT:15"}));
  EXPECT_EQ(c.ToString(), std::string(100, 'a') + std::string(15, 'b') +
                              std::string(10, 'c') + std::string(5, 'd'));

  // An inline value moves into a flat with room for the region.
  Cord d("xy");
  d.GetAppendRegion(&region, &n, 20);
  EXPECT_EQ(n, 20u);
  memset(region, 'z', n);
  EXPECT_EQ(d.ToString(), "xy" + std::string(20, 'z'));
  EXPECT_EQ(Leaves(d), (Strings{"FLAT:22"}));

  // A shared flat lends nothing of its own.
  const Cord shared(d);
  d.GetAppendRegion(&region, &n, 3);
  memset(region, 'w', n);
  EXPECT_EQ(shared.ToString(), "xy" + std::string(20, 'z'));
  EXPECT_EQ(d.ToString(), shared.ToString() + std::string(n, 'w'));
}

TEST_CASE("copies share the root; moves and swaps exchange values") {
  const Cord a(Pattern(100));
  Cord b(a);
  EXPECT_EQ(a.Internal_GetReferenceCount(), 2);
  Cord c(std::move(b));
  EXPECT(b.empty());
  EXPECT_EQ(a.Internal_GetReferenceCount(), 2);

  Cord d("short");
  d = c;
  EXPECT_EQ(a.Internal_GetReferenceCount(), 3);
  d = d;  // harmless
  EXPECT_EQ(a.Internal_GetReferenceCount(), 3);
  d.CopyFrom(Cord("x"));
  EXPECT_EQ(a.Internal_GetReferenceCount(), 2);
  EXPECT_EQ(d.ToString(), "x");

  Cord e("e");
  e = std::move(c);  // c receives e's old value
  EXPECT_EQ(e.ToString(), Pattern(100));
  EXPECT_EQ(c.ToString(), "e");
  swap(c, e);
  EXPECT_EQ(c.ToString(), Pattern(100));
  c.Swap(&e);
  EXPECT_EQ(c.ToString(), "e");
  e.clear();
  EXPECT_EQ(a.Internal_GetReferenceCount(), 1);
}

TEST_CASE("CopyFrom accepts bytes from the Cord's own value") {
  Cord c(Pattern(200));
  StringPiece flat;
  REQUIRE(c.GetFlat(&flat));
  c.CopyFrom(flat.substr(10, 50));
  EXPECT_EQ(c.ToString(), Pattern(200).substr(10, 50));
  c.CopyFrom("tiny", 4);
  EXPECT_EQ(c.ToString(), "tiny");
  EXPECT_EQ(CordTestPeer::Root(c), nullptr);
}

TEST_CASE("InitFrom reuses a sole-owned flat that is large enough") {
  Cord c(std::string(100, 'a'));
  CordRep* flat = CordTestPeer::Root(c);
  c.InitFrom(std::string(60, 'b'));
  EXPECT_EQ(CordTestPeer::Root(c), flat);
  EXPECT_EQ(c.ToString(), std::string(60, 'b'));

  // Too long for the flat, or a shared flat, or short bytes: built anew.
  c.InitFrom(std::string(200, 'c'));
  EXPECT_NE(CordTestPeer::Root(c), flat);
  EXPECT_EQ(c.ToString(), std::string(200, 'c'));
  flat = CordTestPeer::Root(c);
  const Cord copy(c);
  c.InitFrom(std::string(30, 'd'));
  EXPECT_NE(CordTestPeer::Root(c), flat);
  EXPECT_EQ(copy.ToString(), std::string(200, 'c'));
  c.InitFrom("short");
  EXPECT_EQ(CordTestPeer::Root(c), nullptr);
  EXPECT_EQ(c.ToString(), "short");

  // Bytes inside the flat's own value are not copied over themselves.
  Cord e(Pattern(100));
  flat = CordTestPeer::Root(e);
  StringPiece own;
  REQUIRE(e.GetFlat(&own));
  e.InitFrom(own.substr(20, 40));
  EXPECT_NE(CordTestPeer::Root(e), flat);
  EXPECT_EQ(e.ToString(), Pattern(100).substr(20, 40));
}

TEST_CASE("releasing a deep tree does not recurse") {
  // A left-deep chain joined without balancing, far deeper than a
  // recursive release could go.
  const int kLeaves = 200000;
  CordRep* root = nullptr;
  ReleaseLog log;
  for (int i = 0; i < kLeaves; ++i) {
    CordRep* leaf = i == 0 ? cord_internal::NewExternal("ext", &log, ReleaseLog::Release)
                           : MakeFlat("x");
    root = cord_internal::RawConcat(root, leaf);
  }
  {
    Cord c = CordTestPeer::FromTree(root);
    EXPECT_EQ(c.size(), static_cast<size_t>(kLeaves) + 2);
    CordReader reader(c);
    StringPiece fragment;
    size_t total = 0;
    while (reader.ReadFragment(&fragment)) total += static_cast<size_t>(fragment.size());
    EXPECT_EQ(total, c.size());
  }
  EXPECT_EQ(log.calls, 1);
}

TEST_CASE("Cords sharing nodes are copied and dropped on several threads") {
  ReleaseLog log;
  std::string bytes = Pattern(1000);
  {
    Cord shared;
    shared.AppendExternalMemory(bytes, &log, ReleaseLog::Release);
    shared.Append(Cord(Pattern(3000)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&shared] {
        for (int i = 0; i < 2000; ++i) {
          Cord copy(shared);
          Cord sub = copy.Subcord(static_cast<size_t>(i), 600);
          copy.Append(sub);
          if (copy.size() != 4600) abort();
        }
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(shared.Internal_GetReferenceCount(), 1);
  }
  EXPECT_EQ(log.calls, 1);
}

TEST_CASE("dropping a node whose count is not positive is fatal") {
  EXPECT_DEATH(
      {
        CordRep* flat = MakeFlat("abc");
        flat->refcount = 0;
        cord_internal::Unref(flat);
      },
      "Check failed: refcount > 0 (0 vs. 0)");
  EXPECT_DEATH(cord_internal::UnrefSlow(nullptr), "Check failed: rep != __null ");
}

}  // namespace
