#include "strings/cord_reader.h"

#include <memory>
#include <string>
#include <vector>

#include "strings/cord.h"
#include "strings/cord_test_util.h"
#include "strings/memblock.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/coding/varint.h"

namespace {

using cord_testing::AllShapes;
using cord_testing::Fragments;
using cord_testing::Leaves;
using cord_testing::MakeCord;
using cord_testing::Pattern;
using cord_testing::Shape;

typedef std::vector<std::string> Strings;

// A sink that is not a Cord sink and keeps what it is handed.
class RecordingSink : public strings::ByteSink {
 public:
  void Append(const char* bytes, size_t n) override {
    data.append(bytes, n);
    appended += n;
  }
  void AppendMemBlock(MemBlock* block) override {
    data.append(block->data(), block->length());
    blocks.emplace_back(block);
  }
  std::string data;
  size_t appended = 0;
  std::vector<std::unique_ptr<MemBlock>> blocks;
};

// Restores the sharing threshold on leaving a scope.
class ThresholdSaver {
 public:
  ThresholdSaver() : saved_(FLAGS_copy_sharing_threshold) {}
  ~ThresholdSaver() { FLAGS_copy_sharing_threshold = saved_; }

 private:
  const int32 saved_;
};

TEST_CASE("a reader on an empty Cord has nothing to give") {
  const Cord empty;
  CordReader reader(empty);
  EXPECT_EQ(reader.Available(), 0u);
  EXPECT(reader.done());
  EXPECT(reader.Peek().empty());
  StringPiece fragment;
  EXPECT_FALSE(reader.ReadFragment(&fragment));
  EXPECT_FALSE(reader.PeekFragment(&fragment));
  reader.Skip(0);
  EXPECT_EQ(reader.Position(), 0u);
  EXPECT_DEATH(reader.Skip(1), "Requested skip (1) is larger than available (0)");
  uint32 v32;
  EXPECT_FALSE(reader.Read32(&v32));
  EXPECT_FALSE(reader.ReadVarint32(&v32));
}

TEST_CASE("a reader hands out every fragment once, without empty ones") {
  for (size_t n : {1, 15, 100, 5000}) {
    CAPTURE(n);
    const std::string bytes = Pattern(n);
    for (const Cord& c : AllShapes(bytes)) {
      CordReader reader(c);
      std::string got;
      StringPiece fragment;
      while (reader.ReadFragment(&fragment)) {
        EXPECT_FALSE(fragment.empty());
        got.append(fragment.data(), static_cast<size_t>(fragment.size()));
        EXPECT_EQ(reader.Position(), got.size());
        EXPECT_EQ(reader.Available(), n - got.size());
      }
      EXPECT_EQ(got, bytes);
      EXPECT(reader.done());
      reader.Reset(c);
      EXPECT_EQ(reader.Available(), n);
      EXPECT_EQ(reader.Position(), 0u);
    }
  }
}

TEST_CASE("Skip and ReadN land on the right byte in every shape") {
  const std::string bytes = Pattern(700);
  for (const Cord& c : AllShapes(bytes)) {
    for (size_t skip : {0, 1, 13, 64, 128, 500, 699, 700}) {
      CordReader reader(c);
      reader.Skip(skip);
      EXPECT_EQ(reader.Position(), skip);
      const size_t n = std::min<size_t>(90, 700 - skip);
      std::string out(n, '\0');
      reader.ReadN(n, &out[0]);
      if (out != bytes.substr(skip, n)) {
        CAPTURE(skip);
        EXPECT_EQ(out, bytes.substr(skip, n));
      }
      EXPECT_EQ(reader.Available(), 700 - skip - n);
    }
  }
  // Skipping whole subtrees in steps, then reading.
  const Cord c = MakeCord(bytes, {50, 50, 50, 50}, Shape::kRightDeep);
  CordReader reader(c);
  reader.Skip(120);
  reader.Skip(200);
  EXPECT_EQ(reader.Position(), 320u);
  EXPECT_EQ(reader.Peek().ToString(), bytes.substr(320));  // the last leaf
  EXPECT_DEATH(reader.ReadN(381, nullptr), "n <= Available()");
  EXPECT_DEATH(reader.Skip(381), "Requested skip (381) is larger than available (380)");
}

TEST_CASE("Read32 and Read64 read little-endian words across fragments") {
  const Cord c = Fragments({"\x01\x02\x03", "\x04\x05\x06"});
  CordReader reader(c);
  uint32 v = 0;
  EXPECT(reader.Read32(&v));
  EXPECT_EQ(v, 0x04030201u);
  EXPECT_EQ(reader.Available(), 2u);
  EXPECT_FALSE(reader.Read32(&v));
  EXPECT_EQ(reader.Available(), 2u);

  const Cord d = Fragments(
      {"\x11\x22\x33\x44\x55", std::string("\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff\x00", 11)});
  CordReader r64(d);
  uint64 w = 0;
  EXPECT(r64.Read64(&w));
  EXPECT_EQ(w, 0x8877665544332211u);
  EXPECT(r64.Read64(&w));  // within one fragment
  EXPECT_EQ(w, 0x00ffeeddccbbaa99u);
  EXPECT_FALSE(r64.Read64(&w));
  EXPECT(r64.Read32(&v) == false);
}

TEST_CASE("ReadVarint32 accepts what fits and stops at five bytes") {
  struct Case {
    std::string bytes;
    bool ok;
    uint32 value;
    size_t consumed;
  } cases[] = {
      {std::string(1, '\0'), true, 0, 1},
      {"\xac\x02", true, 300, 2},
      {"\xff\xff\xff\xff\x0f", true, 0xffffffffu, 5},
      {"\x80\x80\x80\x80\x10", true, 0, 5},  // the set bit lies beyond 32
      {"\x80\x80\x80\x80\x80\x01", false, 0, 5},
      {"\x80\x80", false, 0, 2},  // ends inside the varint
  };
  for (const Case& c : cases) {
    CAPTURE(c.bytes.size());
    // In one fragment, and split at every point.
    for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
      CAPTURE(cut);
      const Cord cord = cut == 0 ? Cord(c.bytes)
                                 : Fragments({c.bytes.substr(0, cut), c.bytes.substr(cut)});
      CordReader reader(cord);
      uint32 v = 12345;
      EXPECT_EQ(reader.ReadVarint32(&v), c.ok);
      if (c.ok) EXPECT_EQ(v, c.value);
      EXPECT_EQ(reader.Position(), c.consumed);
    }
  }
}

TEST_CASE("ReadVarint64 reads up to ten bytes, across fragments") {
  const uint64 values[] = {0, 1, 300, 0xffffffffu, 1ull << 35, ~uint64{0}};
  for (uint64 value : values) {
    CAPTURE(value);
    std::string encoded;
    Varint::Append64(&encoded, value);
    const std::string bytes = "\x05" + encoded + std::string(12, '\x01');
    for (size_t cut = 1; cut < 1 + encoded.size(); ++cut) {
      const Cord cord = Fragments({bytes.substr(0, cut), bytes.substr(cut)});
      CordReader reader(cord);
      reader.Skip(1);
      uint64 v = 0;
      EXPECT(reader.ReadVarint64(&v));
      EXPECT_EQ(v, value);
      EXPECT_EQ(reader.Position(), 1 + encoded.size());
      uint32 v32 = 0;
      EXPECT(reader.ReadVarint32(&v32));
      EXPECT_EQ(v32, 1u);
    }
  }
  const Cord too_long(std::string(10, '\x80') + "\x01" + std::string(10, 'x'));
  CordReader reader(too_long);
  uint64 v;
  EXPECT_FALSE(reader.ReadVarint64(&v));
  EXPECT_EQ(reader.Position(), 10u);
}

TEST_CASE("CopyTo a Cord sink copies below the threshold and shares from it") {
  const Cord source(Pattern(2000));
  {
    Cord dst;
    CordByteSink sink(&dst);
    CordReader reader(source);
    reader.CopyTo(&sink, 999);
    EXPECT_EQ(dst.ToString(), Pattern(999));
    EXPECT_EQ(source.Internal_GetReferenceCount(), 1);
    for (const std::string& leaf : Leaves(dst)) EXPECT_EQ(leaf.substr(0, 5), "FLAT:");
  }
  {
    Cord dst;
    CordByteSink sink(&dst);
    CordReader reader(source);
    reader.Skip(3);
    reader.CopyTo(&sink, 1000);
    EXPECT_EQ(dst.ToString(), Pattern(2000).substr(3, 1000));
    EXPECT_EQ(Leaves(dst), (Strings{"SUBSTRING:1000"}));
    EXPECT_EQ(source.Internal_GetReferenceCount(), 2);  // the flat is shared
    EXPECT_EQ(reader.Position(), 1003u);
  }
  {
    ThresholdSaver saver;
    FLAGS_copy_sharing_threshold = 600;
    Cord dst;
    CordByteSink sink(&dst);
    CordReader reader(source);
    reader.CopyTo(&sink, 2000);
    EXPECT_EQ(CordTestPeer::Root(dst), CordTestPeer::Root(source));
  }
  CordReader reader(source);
  Cord dst;
  CordByteSink sink(&dst);
  EXPECT_DEATH(reader.CopyTo(&sink, 2001), "Available() >= n");
}

TEST_CASE("CopyTo other sinks lends whole leaves above 512 bytes as blocks") {
  const std::string bytes = Pattern(4383);
  std::unique_ptr<Cord> source(new Cord(bytes));  // flats of 4083 and 300
  REQUIRE_EQ(Leaves(*source), (Strings{"FLAT:4083", "FLAT:300"}));
  CordRep* first = CordTestPeer::Root(*source)->concat.left;
  {
    RecordingSink sink;
    CordReader reader(*source);
    reader.CopyTo(&sink, 4383);
    EXPECT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0]->length(), 4083u);
    EXPECT_EQ(sink.appended, 300u);
    EXPECT_EQ(sink.data, bytes);
    EXPECT_EQ(first->refcount, 2);
  }
  EXPECT_EQ(first->refcount, 1);
  {
    RecordingSink sink;
    CordReader reader(*source);
    reader.Skip(1);
    reader.CopyTo(&sink, 4382);
    EXPECT_EQ(sink.blocks.size(), 0u);
    EXPECT_EQ(sink.data, bytes.substr(1));
  }
  // A lent leaf outlives the Cord it came from.
  RecordingSink sink;
  {
    CordReader reader(*source);
    reader.CopyTo(&sink, 4383);
  }
  source.reset();
  REQUIRE_EQ(sink.blocks.size(), 1u);
  EXPECT_EQ(std::string(sink.blocks[0]->data(), sink.blocks[0]->length()),
            bytes.substr(0, 4083));
}

TEST_CASE("CopyTo a sink asking for larger blocks copies the leaf") {
  class PickySink : public RecordingSink {
   public:
    size_t MinAppendMemBlockLength() const override { return 5000; }
  };
  const Cord source(Pattern(4383));
  PickySink sink;
  CordReader reader(source);
  reader.CopyTo(&sink, 4383);
  EXPECT_EQ(sink.blocks.size(), 0u);
  EXPECT_EQ(sink.data, Pattern(4383));
}

TEST_CASE("CordByteSink appends to its Cord and adopts blocks") {
  Cord c("x");
  CordByteSink sink(&c);
  EXPECT_EQ(sink.cord(), &c);
  EXPECT_EQ(sink.ToCordByteSink(), &sink);
  sink.Append("yz", 2);
  char* block_bytes = static_cast<char*>(malloc(600));
  memset(block_bytes, 'b', 600);
  sink.AppendMemBlock(new MallocedMemBlock(block_bytes, 600));
  EXPECT_EQ(Leaves(c), (Strings{"FLAT:3", "EXTERNAL:600"}));
  EXPECT_EQ(c.ToString(), "xyz" + std::string(600, 'b'));
  EXPECT_EQ(sink.MinAppendMemBlockLength(), 512u);
  char scratch[8];
  size_t got = 0;
  EXPECT_EQ(sink.GetAppendBuffer(4, 100, scratch, sizeof scratch, &got), scratch);
  EXPECT_EQ(got, sizeof scratch);
}

TEST_CASE("FlattenedCord copies only fragmented Cords, reusing its array") {
  const Cord one(Pattern(100));
  StringPiece flat;
  REQUIRE(one.GetFlat(&flat));
  FlattenedCord f(one);
  EXPECT_EQ(f.get().data(), flat.data());
  EXPECT_EQ(f.get(), Pattern(100));

  const Cord two = Fragments({Pattern(50), Pattern(60)});
  f.Reset(two);
  const char* array = f.get().data();
  EXPECT_EQ(f.get().size(), 110);
  EXPECT_EQ(f.get(), Pattern(50) + Pattern(60));
  const Cord shorter = Fragments({"abc", "de"});
  f.Reset(shorter);
  EXPECT_EQ(f.get().data(), array);
  EXPECT_EQ(f.get(), "abcde");
  const Cord longer = Fragments({Pattern(100), Pattern(100)});
  f.Reset(longer);
  EXPECT_EQ(f.get(), Pattern(100) + Pattern(100));
  const Cord small("inline");
  f.Reset(small);
  EXPECT_EQ(f.get(), "inline");
  const Cord empty;
  FlattenedCord g(empty);
  EXPECT(g.get().empty());
}

}  // namespace
