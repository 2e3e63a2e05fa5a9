#include "iobuffer/databuffer.h"

#include <string>

#include "testing/death.h"

namespace {

TEST_CASE("copied bytes fill blocks whose size doubles up to the maximum") {
  struct Case {
    int max_block, prepend, initial;
    int64 append;
    const char* blocks;  // one line per block
    int cur_after;
  } cases[] = {
      // Every size is at least 128.
      {0, 0, 0, 200,
       "  [Length: 128 Real length: 128 Type: 2]\n"
       "  [Length: 72 Real length: 128 Type: 2]\n", 128},
      // The first block holds the prepend room in front of its bytes.
      {1024, 16, 0, 5, "  [Length: 5 Real length: 1040 Type: 2]\n", 1024},
      // The size doubles before each further block, up to the maximum.
      {4096, 0, 1024, 3000,
       "  [Length: 1024 Real length: 1024 Type: 2]\n"
       "  [Length: 1976 Real length: 2048 Type: 2]\n", 2048},
      {4096, 0, 1024, 8000,
       "  [Length: 1024 Real length: 1024 Type: 2]\n"
       "  [Length: 2048 Real length: 2048 Type: 2]\n"
       "  [Length: 4096 Real length: 4096 Type: 2]\n"
       "  [Length: 832 Real length: 4096 Type: 2]\n", 4096},
      // An initial size above the maximum is the maximum.
      {300, 0, 5000, 301,
       "  [Length: 300 Real length: 300 Type: 2]\n"
       "  [Length: 1 Real length: 300 Type: 2]\n", 300},
  };
  for (const Case& c : cases) {
    CAPTURE(c.append);
    DataBuffer buffer(c.max_block, c.prepend, c.initial);
    EXPECT_EQ(buffer.DebugString(), "");
    const std::string data(static_cast<size_t>(c.append), 'x');
    buffer.Append(data.data(), data.size());
    EXPECT_EQ(buffer.Length(), c.append);
    EXPECT_EQ(buffer.DebugString(), std::string("DataBuffer blocks:\n") + c.blocks);
    EXPECT_EQ(buffer.cur_block_size(), c.cur_after);
  }
}

// A buffer of three blocks: 100 copied bytes, 200 raw ones, 50 copied.
struct ThreeBlocks {
  ThreeBlocks() : buffer(128, 0, 0), raw(200, '\0') {
    for (int i = 0; i < 350; ++i) flat.push_back(static_cast<char>('A' + i % 53));
    raw = flat.substr(100, 200);
    buffer.Append(flat.data(), 100);
    buffer.AppendRawBlock(raw.data(), 200);
    buffer.Append(flat.data() + 300, 50);
  }
  DataBuffer buffer;
  std::string flat;
  std::string raw;
};

TEST_CASE("a position reads across blocks and stops at a block's end") {
  ThreeBlocks t;
  EXPECT_EQ(t.buffer.DebugString(),
            "DataBuffer blocks:\n"
            "  [Length: 100 Real length: 128 Type: 2]\n"
            "  [Length: 200 Real length: 200 Type: 1]\n"
            "  [Length: 50 Real length: 128 Type: 2]\n");
  DataPosition pos(&t.buffer);
  EXPECT_EQ(pos.PeekFast().size(), 100u);
  pos.Advance(100);  // exactly the first block's end
  EXPECT_EQ(pos.Position(), 100);
  // The next block's bytes are the caller's own: chained, not copied.
  EXPECT_EQ(pos.PeekFast().data(), t.raw.data());
  EXPECT_EQ(pos.PeekFast().size(), 200u);
  pos.Retract(1);  // still inside the first block
  EXPECT_EQ(pos.PeekFast().size(), 1u);
  EXPECT_EQ(pos.PeekFast()[0], t.flat[99]);
  pos.Advance(251);
  EXPECT_EQ(pos.Available(), 0u);
  EXPECT(pos.PeekFast().empty());
}

TEST_CASE("retracting over block boundaries lands where walking back would") {
  ThreeBlocks t;
  DataPosition pos(&t.buffer);
  for (int64 from = 0; from <= 350; from += 7) {
    for (int64 back : {0, 1, 50, 99, 100, 101, 299, 300}) {
      if (back > from) continue;
      CAPTURE(from);
      CAPTURE(back);
      pos.Advance(from - pos.Position());
      pos.Retract(back);
      EXPECT_EQ(pos.Position(), from - back);
      EXPECT_EQ(pos.Available(), static_cast<size_t>(350 - (from - back)));
      const StringPiece piece = pos.PeekFast();
      if (from - back < 350) {
        REQUIRE_FALSE(piece.empty());
        EXPECT_EQ(piece[0], t.flat[static_cast<size_t>(from - back)]);
      }
      pos.Retract(pos.Position());
    }
  }
}

TEST_CASE("small raw blocks are copied, larger ones chained") {
  const std::string data(65, 'r');
  struct Case {
    int64 n;
    bool chained;
  } cases[] = {{0, false}, {64, false}, {65, true}};
  for (const Case& c : cases) {
    CAPTURE(c.n);
    DataBuffer buffer(1024, 0, 0);
    buffer.AppendRawBlock(data.data(), c.n);
    EXPECT_EQ(buffer.Length(), c.n);
    DataPosition pos(&buffer);
    EXPECT_EQ(pos.PeekFast().size(), static_cast<size_t>(c.n));
    EXPECT_EQ(c.n > 0 && pos.PeekFast().data() == data.data(), c.chained);
  }
}

TEST_CASE("a position made before the bytes arrive reads them; the buffer's end detaches it") {
  auto* buffer = new DataBuffer(1024, 16, 0);
  DataPosition pos(buffer);
  DataPosition other(buffer);
  EXPECT(pos.PeekFast().empty());
  EXPECT_EQ(pos.Available(), 0u);
  buffer->Append("hello", 5);
  EXPECT_EQ(pos.PeekFast(), "hello");
  pos.Advance(5);
  buffer->Append(" world", 6);
  EXPECT_EQ(pos.PeekFast(), " world");
  other.Clear();  // leaves the list; the buffer still detaches pos
  delete buffer;
  EXPECT(pos.Buffer() == nullptr);
  EXPECT_EQ(pos.Position(), 0);
  pos.Clear();
}

TEST_CASE("misusing a position is fatal") {
  EXPECT_DEATH(
      {
        DataBuffer buffer(1024, 0, 0);
        buffer.Append("abc", 3);
        DataPosition pos(&buffer);
        pos.Advance(4);
      },
      "HasAvailable");
  EXPECT_DEATH(
      {
        DataBuffer buffer(1024, 0, 0);
        buffer.Append("abc", 3);
        DataPosition pos(&buffer);
        pos.Advance(1);
        pos.Retract(2);
      },
      "n <= this->Position()");
}

}  // namespace
