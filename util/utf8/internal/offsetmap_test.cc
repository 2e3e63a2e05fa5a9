#include "util/utf8/internal/offsetmap.h"

#include <string>

#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

TEST_CASE("runs encode as base-64 digits behind their operation") {
  struct Case {
    const char* what;
    void (*build)(OffsetMap*);
    std::string debug;
  };
  const Case cases[] = {
      {"copy insert copy",
       [](OffsetMap* m) {
         m->Copy(5);
         m->Insert(3);
         m->Copy(2);
       },
       "{Offsetmap: 3 bytes =05 +03 =02 }"},
      {"64", [](OffsetMap* m) { m->Copy(64); }, "{Offsetmap: 2 bytes &01 =00 }"},
      {"4096", [](OffsetMap* m) { m->Copy(4096); }, "{Offsetmap: 3 bytes &01 &00 =00 }"},
      {"zero", [](OffsetMap* m) { m->Copy(0); }, "{Offsetmap: 0 bytes }"},
      {"merged", [](OffsetMap* m) {
         m->Copy(3);
         m->Copy(4);
       },
       "{Offsetmap: 1 bytes =07 }"},
      {"delete 63", [](OffsetMap* m) { m->Delete(63); }, "{Offsetmap: 1 bytes -63 }"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    OffsetMap m;
    c.build(&m);
    m.Flush();
    EXPECT_EQ(m.DebugString(), c.debug);
  }
  OffsetMap m;
  m.Copy(5);
  m.Insert(3);
  m.Copy(2);
  m.FlushAll();
  EXPECT_EQ(m.DebugString(), "{Offsetmap: 3 bytes =05 +03 =03 }");
  // The bytes themselves: 0x45, 0x83, 0x43; 64 is 0x01 0x40, 4096 0x01 0x00 0x40.
  OffsetMap big;
  big.Copy(4096);
  big.Flush();
  EXPECT_EQ(big.DebugString(), "{Offsetmap: 3 bytes &01 &00 =00 }");
}

TEST_CASE("offsets map back and forward across insertions and deletions") {
  OffsetMap ins;
  ins.Copy(5);
  ins.Insert(3);
  ins.Copy(2);
  struct Pair {
    int in;
    int out;
  };
  for (const Pair& p : {Pair{0, 0}, Pair{4, 4}, Pair{5, 5}, Pair{6, 5}, Pair{7, 5}, Pair{8, 5},
                        Pair{9, 6}, Pair{10, 7}}) {
    CAPTURE(p.in);
    EXPECT_EQ(ins.MapBack(p.in), p.out);
  }
  EXPECT_EQ(ins.MapForward(5), 8);
  EXPECT_EQ(ins.MapForward(0), 0);
  EXPECT_EQ(ins.MapForward(7), 10);

  OffsetMap del;
  del.Copy(2);
  del.Delete(4);
  del.Copy(3);
  for (const Pair& p : {Pair{2, 2}, Pair{3, 2}, Pair{5, 2}, Pair{6, 2}, Pair{7, 3}, Pair{9, 5}}) {
    CAPTURE(p.in);
    EXPECT_EQ(del.MapForward(p.in), p.out);
  }
  EXPECT_EQ(del.MapBack(2), 6);
  EXPECT_EQ(del.MapBack(1), 1);
  // Queries may come in any order.
  EXPECT_EQ(del.MapBack(5), 9);
  EXPECT_EQ(del.MapBack(0), 0);
}

TEST_CASE("offsets past the end map with the last difference and are reported") {
  testing::LogLines log;
  OffsetMap m;
  m.Copy(2);
  m.Insert(1);
  EXPECT_EQ(m.MapBack(100), 99);
  EXPECT_NE(log.Joined().find("OffsetMap::MoveRight() above offset max"), std::string::npos);
  EXPECT_EQ(m.MapBack(1), 1);
  EXPECT_EQ(m.MapForward(50), 51);
  // A negative offset is answered with 0.
  EXPECT_EQ(m.MapBack(-3), 0);
  EXPECT_EQ(m.MapForward(-1), 0);
}

TEST_CASE("aligned mapping lands on the start of a character") {
  // A = "x" U+20AC "y"; A' = "X" U+20AC "Y" (same lengths).
  const std::string a = "x\xE2\x82\xACy";
  const std::string ap = "X\xE2\x82\xACY";
  OffsetMap m;
  m.Copy(5);
  EXPECT_EQ(m.MapBackAligned(2, a.data(), ap.data()), 1);
  EXPECT_EQ(m.MapBackAligned(3, a.data(), ap.data()), 1);
  EXPECT_EQ(m.MapBackAligned(4, a.data(), ap.data()), 4);
  EXPECT_EQ(m.MapForwardAligned(2, a.data(), ap.data()), 1);
  EXPECT_EQ(m.MapForwardAligned(0, a.data(), ap.data()), 0);
  EXPECT_EQ(m.MapForwardAligned(5, a.data(), ap.data()), 5);
}

TEST_CASE("composition maps from the first text to the last") {
  OffsetMap f, g, h;
  f.Copy(3);
  f.Insert(2);
  g.Delete(1);
  g.Copy(4);
  REQUIRE(OffsetMap::ComposeOffsetMap(&g, &f, &h));
  // Both maps gained a copied byte when they were finished.
  EXPECT_EQ(h.DebugString(), "{Offsetmap: 4 bytes -01 =02 +02 =01 }");
  EXPECT_EQ(h.MapForward(1), 0);
  EXPECT_EQ(h.MapBack(3), 3);

  // An insertion that g deletes again leaves nothing.
  OffsetMap f2, g2, h2;
  f2.Copy(1);
  f2.Insert(2);
  g2.Copy(1);
  g2.Delete(2);
  REQUIRE(OffsetMap::ComposeOffsetMap(&g2, &f2, &h2));
  EXPECT_EQ(h2.DebugString(), "{Offsetmap: 1 bytes =02 }");
}

TEST_CASE("composing maps of different intermediate lengths fails with h empty") {
  testing::LogLines log;
  OffsetMap f, g, h;
  f.Copy(3);
  g.Copy(5);
  h.Copy(7);
  EXPECT_FALSE(OffsetMap::ComposeOffsetMap(&g, &f, &h));
  EXPECT_EQ(h.DebugString(), "{Offsetmap: 0 bytes }");
  EXPECT_NE(log.Joined().find("g is longer than f. f->current_hi_aprimeoffset_ = 4"),
            std::string::npos);

  OffsetMap f2, g2, h2;
  f2.Copy(5);
  g2.Copy(3);
  EXPECT_FALSE(OffsetMap::ComposeOffsetMap(&g2, &f2, &h2));
  EXPECT_NE(log.Joined().find("f is longer than g. f->current_hi_aprimeoffset_ ="),
            std::string::npos);
}

TEST_CASE("Printmap writes the operations twenty to a line") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/map.txt";
  OffsetMap m;
  for (int i = 0; i < 11; ++i) {
    m.Copy(1);
    m.Insert(1);
  }
  m.Printmap(path.c_str());
  std::string want = "Offsetmap: 22 bytes\n";
  for (int i = 0; i < 22; ++i) {
    want += i % 2 == 0 ? "=01 " : "+01 ";
    if (i == 19) want += "\n";
  }
  want += "\n";
  EXPECT_EQ(testing::ReadFileOrDie(path), want);
}

}  // namespace
