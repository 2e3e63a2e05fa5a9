#include "iobuffer/databuffer.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/malloc_extension.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/memblock.h"
#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "util/coding/varint.h"

namespace {

// Every test of this binary runs with the invariant checks on.
const bool expensive_checks_on = (FLAGS_databuffer_expensive_check = true);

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

// ---- Helpers for the tests below

// Every byte of the buffer, read through a position that does not register.
std::string Contents(const DataBuffer& buffer) {
  std::string s;
  DataPosition pos(buffer, DataPosition::kThreadCompatible);
  EXPECT(pos.ReadToString(&s, buffer.Length()));
  return s;
}

// n bytes that differ from their neighbours, starting at seed.
std::string Bytes(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + 7) % 251);
  return s;
}

// A memory block that counts its destructions.
class CountedMemBlock : public MemBlock {
 public:
  CountedMemBlock(const std::string& bytes, std::atomic<int>* destroyed)
      : MemBlock(new char[bytes.size()], bytes.size()), destroyed_(destroyed) {
    memcpy(data(), bytes.data(), bytes.size());
  }
  ~CountedMemBlock() override {
    delete[] static_cast<char*>(orig_data());
    destroyed_->fetch_add(1);
  }

 private:
  std::atomic<int>* const destroyed_;
};

// The lengths of the buffer's blocks, from its DebugString.
std::vector<int64> BlockLengths(const DataBuffer& buffer) {
  std::vector<int64> lengths;
  const std::string text = buffer.DebugString();
  for (size_t at = text.find("[Length: "); at != std::string::npos;
       at = text.find("[Length: ", at + 1)) {
    lengths.push_back(std::stoll(text.substr(at + 9)));
  }
  return lengths;
}

// Where byte i of the buffer is stored.
const char* ByteAddress(const DataBuffer& buffer, int64 i) {
  DataPosition pos(buffer, DataPosition::kThreadCompatible);
  pos.Advance(i);
  return pos.PeekFast().data();
}

// A buffer whose blocks hold exactly the given pieces: each is a memory
// block of its own.
void AppendAsBlocks(DataBuffer* buffer, std::initializer_list<std::string> pieces) {
  for (const std::string& piece : pieces) {
    buffer->AppendMemBlock(new StringDataMemBlock(new std::string(piece)));
  }
}

TEST_CASE("construction clamps the block sizes and refuses negative ones") {
  struct Case {
    int max_block, prepend, initial;
    int max_after, cur_after;
  } cases[] = {
      {0, 0, 0, 128, 128},       {1024, 16, 0, 1024, 1024}, {4096, 0, 1024, 4096, 1024},
      {100, 0, 50, 128, 50},     {300, 0, 5000, 300, 300},
  };
  for (const Case& c : cases) {
    CAPTURE(c.max_block);
    CAPTURE(c.initial);
    DataBuffer buffer(c.max_block, c.prepend, c.initial);
    EXPECT_EQ(buffer.max_block_size(), c.max_after);
    EXPECT_EQ(buffer.block_size(), c.max_after);
    EXPECT_EQ(buffer.cur_block_size(), c.cur_after);
    EXPECT_EQ(buffer.prepend_size(), c.prepend);
    EXPECT(buffer.IsEmpty());
    EXPECT_EQ(buffer.AppendRegionSize(), 0);
  }
  EXPECT_DEATH(DataBuffer(-1, 0, 0),
               "Check failed: max_block_size >= 0 && initial_block_size >= 0 ");
  EXPECT_DEATH(DataBuffer(0, 0, -1),
               "Check failed: max_block_size >= 0 && initial_block_size >= 0 ");
  EXPECT_DEATH(DataBuffer(0, -1, 0), "Check failed: prepend_size >= 0 ");
}

TEST_CASE("the block size setters raise small sizes to 128 and drop the spare array") {
  struct Case {
    bool set_max;  // set_max_block_size, else set_block_size
    int n;
    int max_after, cur_after;
  } cases[] = {
      {true, 512, 512, 512},  {true, 0, 128, 128},    {true, 8192, 8192, 1024},
      {false, 0, 128, 128},   {false, 8192, 8192, 8192}, {false, 1024, 1024, 1024},
  };
  for (const Case& c : cases) {
    CAPTURE(c.set_max);
    CAPTURE(c.n);
    DataBuffer buffer(1024, 16, 0);
    if (c.set_max) {
      buffer.set_max_block_size(c.n);
    } else {
      buffer.set_block_size(c.n);
    }
    EXPECT_EQ(buffer.max_block_size(), c.max_after);
    EXPECT_EQ(buffer.cur_block_size(), c.cur_after);
  }
}

TEST_CASE("a prepend uses the first block's room, then a new first block") {
  struct Case {
    int64 prepended;
    std::vector<int64> lengths;  // afterwards
    int64 room_left;
  } cases[] = {
      {0, {5}, 16},
      {16, {21}, 0},  // the room of the (1024, 16, 0) first block
      // The room takes the tail of the data; a new block of
      // max(rest, block size + prepend room) takes the rest.
      {20, {4, 21}, 1036},
      {3000, {2984, 21}, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.prepended);
    DataBuffer buffer(1024, 16, 0);
    buffer.Append("world", 5);
    DataPosition at_w(&buffer);
    const std::string head = Bytes(static_cast<size_t>(c.prepended));
    buffer.Prepend(head.data(), c.prepended);
    EXPECT_EQ(BlockLengths(buffer), c.lengths);
    EXPECT_EQ(Contents(buffer), head + "world");
    EXPECT_EQ(at_w.Position(), c.prepended);
    EXPECT_EQ(at_w.PeekFast()[0], 'w');
    EXPECT_EQ(buffer.PrependRegionSize(), c.room_left);
  }
  // The new first block's room is max(rest, block size + prepend room).
  DataBuffer buffer(1024, 16, 0);
  buffer.Append("x", 1);
  const std::string head = Bytes(20);
  buffer.Prepend(head.data(), 20);
  EXPECT_EQ(buffer.DebugString(),
            "DataBuffer blocks:\n"
            "  [Length: 4 Real length: 1040 Type: 2]\n"
            "  [Length: 17 Real length: 1040 Type: 2]\n");

  // A first block that is not mutable takes nothing in front of it; an
  // empty buffer gets a block of its own.
  const std::string raw = Bytes(100);
  DataBuffer shared(1024, 16, 0);
  shared.AppendRawBlock(raw.data(), 100);
  shared.Prepend("ab", 2);
  EXPECT_EQ(BlockLengths(shared), (std::vector<int64>{2, 100}));
  DataBuffer empty(1024, 16, 0);
  DataPosition pos(&empty);
  empty.Prepend("ab", 2);
  EXPECT_EQ(Contents(empty), "ab");
  EXPECT_EQ(pos.Position(), 2);  // it stays at the end
  EXPECT_DEATH(empty.Prepend("x", -1), "length out of range: -1");
}

TEST_CASE("AppendN takes a block of the current size, the maximum, or exactly n") {
  struct Case {
    int64 n;
    int64 real_length;  // of the block that takes the bytes
  } cases[] = {{600, 1024}, {1024, 1024}, {3000, 4096}, {5000, 5000}};
  for (const Case& c : cases) {
    CAPTURE(c.n);
    DataBuffer buffer(4096, 0, 1024);
    buffer.Append("abc", 3);  // the first block, 1021 bytes of room left
    char* area = buffer.AppendN(c.n);
    memset(area, 'z', static_cast<size_t>(c.n));
    EXPECT_EQ(buffer.Length(), 3 + c.n);
    const std::string text = buffer.DebugString();
    if (c.n <= 1021) {
      EXPECT_EQ(BlockLengths(buffer), std::vector<int64>{3 + c.n});
    } else {
      // The room left in the first block is abandoned.
      EXPECT(text.find("[Length: " + std::to_string(c.n) +
                       " Real length: " + std::to_string(c.real_length) + " Type: 2]") !=
             std::string::npos);
      EXPECT_EQ(BlockLengths(buffer), (std::vector<int64>{3, c.n}));
    }
    EXPECT_EQ(Contents(buffer), "abc" + std::string(static_cast<size_t>(c.n), 'z'));
  }
  // A buffer without blocks gets its ordinary first block, prepend room
  // included.
  DataBuffer buffer(1024, 16, 0);
  DataPosition pos(&buffer);
  memcpy(buffer.AppendN(3), "xyz", 3);
  EXPECT_EQ(buffer.DebugString(), "DataBuffer blocks:\n  [Length: 3 Real length: 1040 Type: 2]\n");
  EXPECT_EQ(pos.PeekFast(), "xyz");
  EXPECT_DEATH(buffer.AppendN(-1), "-1 < 0");
}

TEST_CASE("bytes written at the append pointer are committed without a copy") {
  DataBuffer buffer(1024, 16, 0);
  buffer.Append("ab", 2);
  char* at = buffer.AppendPointer();
  memcpy(at, "cdef", 4);
  buffer.Append(at, 4);
  EXPECT_EQ(Contents(buffer), "abcdef");
  EXPECT_EQ(BlockLengths(buffer), std::vector<int64>{6});
  buffer.WriteVarint32(300);
  buffer.WriteVarint64(1ULL << 63);
  EXPECT_EQ(buffer.Length(), 6 + 2 + 10);
  buffer.AppendPieces({"gh", "", "ij"});
  buffer.AppendInline("kl", 2);
  EXPECT_EQ(Contents(buffer).substr(18), "ghijkl");
}

TEST_CASE("GetAppendBuffer lends the append room, a new block, or the caller's scratch") {
  struct Case {
    const char* name;
    size_t min, desired;
    bool scratch;          // the caller's scratch comes back
    int64 capacity;        // obtained
    int64 blocks_after;    // of the buffer
  } cases[] = {
      {"fits the room", 1000, 1000, false, 1021, 1},
      {"a block of the current size", 1022, 1022, false, 1024, 2},
      {"desired above the current size: the maximum", 1022, 3000, false, 4096, 2},
      {"above the maximum: scratch", 5000, 5000, true, 6000, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    DataBuffer buffer(4096, 0, 1024);
    buffer.Append("abc", 3);
    std::vector<char> scratch(6000);
    size_t capacity = 0;
    char* area = buffer.GetAppendBuffer(c.min, c.desired, scratch.data(), scratch.size(),
                                        &capacity);
    EXPECT_EQ(area == scratch.data(), c.scratch);
    EXPECT_EQ(static_cast<int64>(capacity), c.capacity);
    EXPECT_EQ(static_cast<int64>(BlockLengths(buffer).size()), c.blocks_after);
    const std::string bytes = Bytes(c.min);
    memcpy(area, bytes.data(), bytes.size());
    buffer.Append(area, bytes.size());
    EXPECT_EQ(Contents(buffer), "abc" + bytes);
  }
  DataBuffer buffer(1024, 0, 0);
  char scratch[8];
  size_t capacity;
  EXPECT_DEATH(buffer.GetAppendBuffer(0, 0, scratch, 8, &capacity),
               "Check failed: min_capacity >= 1 ");
  EXPECT_DEATH(buffer.GetAppendBuffer(9, 9, scratch, 8, &capacity),
               "Check failed: scratch_capacity >= min_capacity ");
}

TEST_CASE("memory blocks are chained without a copy and destroyed once") {
  std::atomic<int> destroyed{0};
  {
    DataBuffer buffer(1024, 16, 0);
    buffer.AppendMemBlock(new CountedMemBlock("", &destroyed));
    EXPECT_EQ(destroyed.load(), 1);  // empty: destroyed at once
    EXPECT_EQ(buffer.DebugString(), "");
    auto* block = new CountedMemBlock(Bytes(3000), &destroyed);
    const char* bytes = block->data();
    const int64 memory = block->GetStats().memory_bytes;
    buffer.AppendMemBlock(block);
    DataPosition pos(&buffer);
    EXPECT_EQ(pos.PeekFast().data(), bytes);
    EXPECT_EQ(buffer.DebugString(), "DataBuffer blocks:\n  [Length: 3000 Real length: 3000 Type: 3]\n");
    EXPECT_EQ(buffer.SpaceUsed(),
              static_cast<int64>(sizeof(DataBuffer) + sizeof(DataBufferBlock)) + memory);
    EXPECT_EQ(buffer.MinAppendMemBlockLength(), 1u);  // no room after a memory block
  }
  EXPECT_EQ(destroyed.load(), 2);
}

TEST_CASE("released records and a matching array are kept for reuse, and counted") {
  const int64 header = sizeof(DataBuffer);
  const int64 record = sizeof(DataBufferBlock);
  // Twenty blocks released: eight records stay, the others go.
  DataBuffer buffer(128, 0, 0);
  const std::string bytes = Bytes(20 * 128);
  buffer.Append(bytes.data(), bytes.size());
  EXPECT_EQ(BlockLengths(buffer).size(), 20u);
  EXPECT_EQ(buffer.SpaceUsed(), header + 20 * (record + 128));
  buffer.Clear();
  EXPECT_EQ(buffer.SpaceUsed(), header + 8 * record);
  buffer.Append(bytes.data(), 300);  // three records come off the spare list
  EXPECT_EQ(buffer.SpaceUsed(), header + 5 * record + 3 * (record + 128));

  // An array of the first block's size (block size + prepend room) becomes
  // the spare array and is reused by the next first block; Clear frees it.
  DataBuffer first(1024, 16, 0);
  first.Append("a", 1);
  const char* first_bytes = DataPosition(&first).PeekFast().data();
  const std::string rest = Bytes(2500);
  first.Append(rest.data(), rest.size());
  DataPosition second_block(&first);
  second_block.Advance(1025);
  second_block.Retract(1);  // the start of the second block
  first.RemoveBefore(second_block);
  EXPECT_EQ(BlockLengths(first), (std::vector<int64>{1024, 453}));
  EXPECT_EQ(first.SpaceUsed(), header + record + 1040 + 2 * (record + 1024));
  DataBuffer other(1024, 16, 0);
  other.AppendBuffer(&first);  // 1477 bytes: the blocks move
  EXPECT_EQ(first.DebugString(), "");
  first.Append("b", 1);
  EXPECT_EQ(DataPosition(&first).PeekFast().data(), first_bytes);
  EXPECT_EQ(first.SpaceUsed(), header + record + 1040);
  second_block.Reset(&first);
  second_block.Advance(1);
  first.RemoveBefore(second_block);  // the first block stays, empty
  EXPECT_EQ(first.SpaceUsed(), header + record + 1040);
  first.Clear();
  EXPECT_EQ(first.SpaceUsed(), header + record);
}

TEST_CASE("AppendBuffer copies below 1000 bytes and moves the blocks from 1000 on") {
  for (int64 n : {999, 1000, 5000}) {
    CAPTURE(n);
    DataBuffer src(1024, 16, 0);
    const std::string bytes = Bytes(static_cast<size_t>(n));
    src.Append(bytes.data(), bytes.size());
    const char* src_bytes = DataPosition(&src).PeekFast().data();
    DataPosition src_pos(&src);
    src_pos.Advance(n / 2);
    DataBuffer dst(1024, 16, 0);
    DataPosition dst_pos(&dst);  // no block yet
    dst.AppendBuffer(&src);
    EXPECT_EQ(Contents(dst), bytes);
    EXPECT(src.IsEmpty());
    EXPECT_EQ(src.DebugString(), "");
    EXPECT_EQ(src_pos.Position(), 0);
    EXPECT(src_pos.PeekFast().empty());
    EXPECT_EQ(dst_pos.PeekFast().data() == src_bytes, n >= 1000);
    EXPECT_EQ(dst_pos.PeekFast()[0], bytes[0]);
  }
  DataBuffer buffer(1024, 16, 0);
  EXPECT_DEATH(buffer.AppendBuffer(&buffer), "buf != this");
}

TEST_CASE("CopyFrom shares blocks from 1000 bytes on; shared blocks take no more appends") {
  struct Case {
    int64 n;
    bool shared;
  } cases[] = {{999, false}, {1000, true}, {2500, true}};
  for (const Case& c : cases) {
    CAPTURE(c.n);
    DataBuffer src(1024, 16, 0);
    const std::string bytes = Bytes(2600);
    src.Append(bytes.data(), bytes.size());
    DataPosition pos(&src);
    pos.Advance(100);
    DataBuffer dst(1024, 16, 0);
    dst.CopyFrom(&pos, c.n);
    EXPECT_EQ(Contents(dst), bytes.substr(100, static_cast<size_t>(c.n)));
    EXPECT_EQ(pos.Position(), 100 + c.n);
    EXPECT_EQ(Contents(src), bytes);  // the source keeps its bytes
    DataPosition dst_start(&dst);
    EXPECT_EQ(dst_start.PeekFast().data() == ByteAddress(src, 100), c.shared);
    // A shared block takes no more appends, in either buffer.
    const bool reached_last = 100 + c.n > 2048;
    const size_t src_blocks = BlockLengths(src).size();
    src.Append("x", 1);
    EXPECT_EQ(BlockLengths(src).size(), src_blocks + (c.shared && reached_last ? 1 : 0));
    EXPECT_EQ(dst.AppendRegionSize() == 0, c.shared);
  }
}

TEST_CASE("a count is allocated when storage is first shared, and only then") {
  DataBuffer src(1024, 16, 0);
  const std::string bytes = Bytes(2000);
  int64_t before = testing::AllocationCount();
  src.Append(bytes.data(), 100);
  EXPECT_EQ(testing::AllocationCount() - before, 2);  // a record and its array
  before = testing::AllocationCount();
  src.Append(bytes.data() + 100, 900);
  src.Prepend("ab", 2);
  EXPECT_EQ(testing::AllocationCount() - before, 0);
  src.Append(bytes.data(), 1000);  // a second block
  // Sharing both blocks: an alias record and a count for each.
  DataPosition pos(&src);
  DataBuffer first(1024, 16, 0);
  before = testing::AllocationCount();
  first.CopyFrom(&pos, 2002);
  EXPECT_EQ(testing::AllocationCount() - before, 4);
  // Sharing them again: the counts exist, only records are needed.
  pos.Retract(2002);
  DataBuffer second(1024, 16, 0);
  before = testing::AllocationCount();
  second.CopyFrom(&pos, 2002);
  EXPECT_EQ(testing::AllocationCount() - before, 2);
  // Released records are reused.
  second.Clear();
  pos.Retract(2002);
  before = testing::AllocationCount();
  second.CopyFrom(&pos, 2002);
  EXPECT_EQ(testing::AllocationCount() - before, 0);
  EXPECT(second.Equals(src));
}

TEST_CASE("raw blocks are never shared: CopyFrom copies their bytes even above 1000") {
  const std::string raw = Bytes(2000);
  DataBuffer src(1024, 16, 0);
  src.AppendRawBlock(raw.data(), 2000);
  DataPosition pos(&src);
  DataBuffer dst(1024, 16, 0);
  dst.CopyFrom(&pos, 1500);
  EXPECT_EQ(Contents(dst), raw.substr(0, 1500));
  EXPECT_EQ(dst.DebugString(),
            "DataBuffer blocks:\n"
            "  [Length: 1024 Real length: 1040 Type: 2]\n"
            "  [Length: 476 Real length: 1024 Type: 2]\n");
  EXPECT_DEATH(src.AppendRawBlock(raw.data(), -1), "Check failed: n >= 0 ");
}

TEST_CASE("CopyBuffer copies and never shares") {
  DataBuffer src(1024, 16, 0);
  const std::string bytes = Bytes(3000);
  src.Append(bytes.data(), bytes.size());
  DataBuffer dst(1024, 16, 0);
  dst.CopyBuffer(&src);
  EXPECT_EQ(Contents(dst), bytes);
  EXPECT(src.AppendRegionSize() > 0);  // still mutable: nothing was shared
  EXPECT(ByteAddress(dst, 0) != ByteAddress(src, 0));
  EXPECT(dst.Equals(src));
}

TEST_CASE("AppendBufferN moves whole blocks, copies the rest, and moves the source's positions") {
  struct Case {
    int64 n;
    std::vector<int64> src_blocks;  // afterwards
    std::vector<int64> dst_blocks;
  } cases[] = {
      {2, {2, 6, 4}, {2}},                // inside the first block: copied
      {4, {6, 4}, {4}},                   // exactly the first block: moved
      {7, {3, 4}, {4, 3}},                // a block moved, the rest copied
      {14, {}, {4, 6, 4}},                // everything: no block left
  };
  const std::string all = "aaaabbbbbbcccc";
  for (const Case& c : cases) {
    CAPTURE(c.n);
    DataBuffer src(1024, 16, 0);
    AppendAsBlocks(&src, {"aaaa", "bbbbbb", "cccc"});
    const char* moved_bytes = ByteAddress(src, 0);
    std::vector<std::unique_ptr<DataPosition>> positions;
    for (int64 i = 0; i <= 14; ++i) {
      positions.emplace_back(new DataPosition(&src));
      positions.back()->Advance(i);
    }
    DataBuffer dst(1024, 16, 0);
    DataPosition dst_pos(&dst);
    dst.AppendBufferN(&src, c.n);
    EXPECT_EQ(Contents(dst), all.substr(0, static_cast<size_t>(c.n)));
    EXPECT_EQ(Contents(src), all.substr(static_cast<size_t>(c.n)));
    EXPECT_EQ(BlockLengths(src), c.src_blocks);
    EXPECT_EQ(BlockLengths(dst), c.dst_blocks);
    EXPECT_EQ(ByteAddress(dst, 0) == moved_bytes, c.n >= 4);
    EXPECT_EQ(dst_pos.Position(), 0);
    EXPECT_EQ(dst_pos.PeekFast()[0], 'a');
    for (int64 i = 0; i <= 14; ++i) {
      CAPTURE(i);
      const DataPosition& p = *positions[static_cast<size_t>(i)];
      const int64 expected = std::max<int64>(0, i - c.n);
      EXPECT_EQ(p.Position(), expected);
      if (expected < 14 - c.n) {
        EXPECT_EQ(p.PeekFast()[0], all[static_cast<size_t>(c.n + expected)]);
      } else {
        EXPECT(p.PeekFast().empty());
      }
    }
  }
  DataBuffer src(1024, 16, 0);
  AppendAsBlocks(&src, {"aaaa"});
  DataBuffer dst(1024, 16, 0);
  EXPECT_DEATH(dst.AppendBufferN(&src, 5), "Check failed: src->HasAvailable(n) : length 4 smaller than 5");
  EXPECT_DEATH(dst.AppendBufferN(&src, -1), "Check failed: n >= 0 ");
}

TEST_CASE("AppendBufferN of all of a source that begins with an empty block leaves that block") {
  DataBuffer src(1024, 16, 0);
  AppendAsBlocks(&src, {"xx", "aaaa", "bbbbbb"});
  DataPosition cut(&src);
  cut.Advance(2);  // the end of the first block
  src.RemoveBefore(cut);
  EXPECT_EQ(BlockLengths(src), (std::vector<int64>{0, 4, 6}));
  DataBuffer dst(1024, 16, 0);
  dst.AppendBufferN(&src, 10);
  EXPECT_EQ(src.DebugString(), "DataBuffer blocks:\n  [Length: 0 Real length: 2 Type: 3]\n");
  EXPECT_EQ(BlockLengths(dst), (std::vector<int64>{4, 6}));
  EXPECT_EQ(cut.Position(), 0);
  EXPECT(cut.PeekFast().empty());
  src.Append("z", 1);  // the empty block is not mutable: a new one follows
  EXPECT_EQ(cut.PeekFast(), "z");
  // With blocks left behind, the empty head is released.
  DataBuffer again(1024, 16, 0);
  AppendAsBlocks(&again, {"xx", "aaaa", "bbbbbb"});
  DataPosition at(&again);
  at.Advance(2);
  again.RemoveBefore(at);
  dst.AppendBufferN(&again, 4);
  EXPECT_EQ(BlockLengths(again), std::vector<int64>{6});
}

TEST_CASE("removing from the tail cuts blocks and brings later positions to the end") {
  struct Case {
    int64 n;
    std::vector<int64> blocks;  // afterwards
  } cases[] = {
      {0, {4, 6, 4}}, {3, {4, 6, 1}}, {4, {4, 6, 0}}, {5, {4, 5}}, {13, {1}}, {14, {0}},
  };
  const std::string all = "aaaabbbbbbcccc";
  for (const Case& c : cases) {
    CAPTURE(c.n);
    DataBuffer buffer(1024, 16, 0);
    AppendAsBlocks(&buffer, {"aaaa", "bbbbbb", "cccc"});
    std::vector<std::unique_ptr<DataPosition>> positions;
    for (int64 i = 0; i <= 14; ++i) {
      positions.emplace_back(new DataPosition(&buffer));
      positions.back()->Advance(i);
    }
    buffer.RemoveLast(c.n);
    const int64 left = 14 - c.n;
    EXPECT_EQ(Contents(buffer), all.substr(0, static_cast<size_t>(left)));
    EXPECT_EQ(BlockLengths(buffer), c.blocks);
    for (int64 i = 0; i <= 14; ++i) {
      CAPTURE(i);
      EXPECT_EQ(positions[static_cast<size_t>(i)]->Position(), std::min(i, left));
    }
  }
  DataBuffer buffer(1024, 16, 0);
  buffer.Append("abc", 3);
  EXPECT_DEATH(buffer.RemoveLast(-1), "length < 0");
  EXPECT_DEATH(buffer.RemoveLast(4), "total >= length");
}

TEST_CASE("a position at a cut but in a removed block goes to the cut") {
  // At the start of the third block, the same byte as the end of the
  // second: RemoveAfter at the end of the second deletes its block.
  DataBuffer tail(1024, 16, 0);
  AppendAsBlocks(&tail, {"aaaa", "bbbbbb", "cccc"});
  DataPosition cut(&tail);
  cut.Advance(10);
  DataPosition later(&tail);
  later.Advance(11);
  later.Retract(1);
  tail.RemoveAfter(cut);
  EXPECT_EQ(Contents(tail), "aaaabbbbbb");
  EXPECT_EQ(later.Position(), 10);
  EXPECT(later.PeekFast().empty());
  tail.Append("z", 1);
  EXPECT_EQ(later.PeekFast(), "z");

  // At the end of the first block, the same byte as the start of the
  // second: RemoveBefore at the start of the second deletes its block.
  DataBuffer head(1024, 16, 0);
  AppendAsBlocks(&head, {"aaaa", "bbbbbb"});
  DataPosition start(&head);
  start.Advance(5);
  start.Retract(1);
  DataPosition earlier(&head);
  earlier.Advance(4);
  head.RemoveBefore(start);
  EXPECT_EQ(Contents(head), "bbbbbb");
  EXPECT_EQ(earlier.Position(), 0);
  EXPECT_EQ(earlier.PeekFast(), "bbbbbb");
}

TEST_CASE("RemoveBefore and RemoveAfter keep every position on its byte or the nearest one") {
  const std::string all = "aaaabbbbbbcccc";
  for (int64 cut = 0; cut <= 14; ++cut) {
    for (bool before : {true, false}) {
      CAPTURE(cut);
      CAPTURE(before);
      DataBuffer buffer(1024, 16, 0);
      AppendAsBlocks(&buffer, {"aaaa", "bbbbbb", "cccc"});
      std::vector<std::unique_ptr<DataPosition>> positions;
      for (int64 i = 0; i <= 14; ++i) {
        positions.emplace_back(new DataPosition(&buffer));
        positions.back()->Advance(i);
      }
      const DataPosition& p = *positions[static_cast<size_t>(cut)];
      if (before) {
        buffer.RemoveBefore(p);
        EXPECT_EQ(Contents(buffer), all.substr(static_cast<size_t>(cut)));
      } else {
        buffer.RemoveAfter(p);
        EXPECT_EQ(Contents(buffer), all.substr(0, static_cast<size_t>(cut)));
      }
      for (int64 i = 0; i <= 14; ++i) {
        CAPTURE(i);
        const int64 expected = before ? std::max<int64>(0, i - cut) : std::min(i, cut);
        EXPECT_EQ(positions[static_cast<size_t>(i)]->Position(), expected);
      }
    }
  }
}

TEST_CASE("Clear empties positions and keeps spare records; Swap sends positions with their bytes") {
  DataBuffer a(1024, 16, 0);
  DataBuffer b(4096, 0, 512);
  a.Append("apple", 5);
  b.Append("banana", 6);
  DataPosition on_a(&a);
  on_a.Advance(2);
  DataPosition on_b(&b);
  on_b.Advance(3);
  a.Swap(&b);
  EXPECT_EQ(Contents(a), "banana");
  EXPECT_EQ(Contents(b), "apple");
  EXPECT_EQ(a.max_block_size(), 4096);
  EXPECT_EQ(a.cur_block_size(), 512);
  EXPECT_EQ(b.prepend_size(), 16);
  EXPECT(on_a.Buffer() == &b);
  EXPECT(on_b.Buffer() == &a);
  EXPECT_EQ(on_a.PeekFast(), "ple");
  EXPECT_EQ(on_b.PeekFast(), "ana");
  a.Prepend("X", 1);  // on_b now follows a
  EXPECT_EQ(on_b.Position(), 4);
  a.Swap(&a);
  EXPECT_EQ(Contents(a), "Xbanana");

  a.Clear();
  EXPECT_EQ(on_b.Position(), 0);
  EXPECT(on_b.PeekFast().empty());
  EXPECT_EQ(a.DebugString(), "");
  EXPECT_EQ(a.SpaceUsed(), static_cast<int64>(sizeof(DataBuffer) + 2 * sizeof(DataBufferBlock)));
  a.Append("new", 3);
  EXPECT_EQ(on_b.PeekFast(), "new");
}

TEST_CASE("Equals compares the bytes whatever the blocks") {
  DataBuffer one(1024, 16, 0);
  one.Append("abcdefghij", 10);
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool equal;
  } cases[] = {
      {"same bytes, other blocks", {"abc", "defg", "hij"}, true},
      {"one block", {"abcdefghij"}, true},
      {"differs at a block boundary", {"abc", "Xefg", "hij"}, false},
      {"shorter", {"abcdefghi"}, false},
      {"longer", {"abcdefghijk"}, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    DataBuffer other(128, 0, 0);
    for (const std::string& piece : c.pieces) {
      other.AppendMemBlock(new StringDataMemBlock(new std::string(piece)));
    }
    EXPECT_EQ(one.Equals(other), c.equal);
    EXPECT_EQ(other.Equals(one), c.equal);
  }
  EXPECT(one.Equals(one));
  DataBuffer empty1(1024, 16, 0), empty2(128, 0, 0);
  EXPECT(empty1.Equals(empty2));
}

// Random edits of a buffer beside a string model of it, with positions that
// each follow one byte of the model.
TEST_CASE("positions keep their byte through every kind of edit") {
  std::mt19937 random(20240611);
  auto uniform = [&](int64 n) { return static_cast<int64>(random() % static_cast<uint64>(n)); };
  for (int round = 0; round < 30; ++round) {
    CAPTURE(round);
    DataBuffer buffer(256, 16, 128);
    std::string model;
    std::vector<std::string> kept;  // storage of raw blocks
    std::vector<std::unique_ptr<DataPosition>> positions;
    std::vector<int64> at;  // the index each position should be at
    for (int k = 0; k < 6; ++k) {
      positions.emplace_back(new DataPosition(&buffer));
      at.push_back(0);
    }
    for (int step = 0; step < 60; ++step) {
      CAPTURE(step);
      const int64 length = static_cast<int64>(model.size());
      const int op = static_cast<int>(uniform(10));
      if (op == 0) {  // copied append
        const std::string bytes = Bytes(static_cast<size_t>(uniform(700)), step);
        buffer.Append(bytes.data(), bytes.size());
        model += bytes;
      } else if (op == 1) {  // raw or memory block
        kept.push_back(Bytes(static_cast<size_t>(uniform(300)), step + 1));
        if (uniform(2) == 0) {
          buffer.AppendRawBlock(kept.back().data(), kept.back().size());
        } else {
          buffer.AppendMemBlock(new StringDataMemBlock(new std::string(kept.back())));
        }
        model += kept.back();
      } else if (op == 2) {  // prepend
        const std::string bytes = Bytes(static_cast<size_t>(uniform(40)), step + 2);
        buffer.Prepend(bytes.data(), bytes.size());
        model = bytes + model;
        for (int64& i : at) i += bytes.size();
      } else if (op == 3 && length > 0) {  // remove from the tail
        const int64 n = uniform(length + 1);
        buffer.RemoveLast(n);
        model.resize(static_cast<size_t>(length - n));
        for (int64& i : at) i = std::min(i, length - n);
      } else if (op == 4) {  // remove before a position
        const size_t k = static_cast<size_t>(uniform(positions.size()));
        const int64 cut = at[k];
        buffer.RemoveBefore(*positions[k]);
        model.erase(0, static_cast<size_t>(cut));
        for (int64& i : at) i = std::max<int64>(0, i - cut);
      } else if (op == 5 && uniform(3) == 0) {  // remove after a position
        const size_t k = static_cast<size_t>(uniform(positions.size()));
        const int64 cut = at[k];
        buffer.RemoveAfter(*positions[k]);
        model.resize(static_cast<size_t>(cut));
        for (int64& i : at) i = std::min(i, cut);
      } else if (op == 6 && length > 0) {  // a prefix moves to another buffer
        const int64 n = uniform(length + 1);
        DataBuffer other(512, 0, 0);
        other.Append("q", 1);
        other.AppendBufferN(&buffer, n);
        EXPECT_EQ(Contents(other), "q" + model.substr(0, static_cast<size_t>(n)));
        model.erase(0, static_cast<size_t>(n));
        for (int64& i : at) i = std::max<int64>(0, i - n);
      } else if (op == 7) {  // bytes come from another buffer
        DataBuffer other(128, 0, 0);
        const std::string bytes = Bytes(static_cast<size_t>(uniform(2500)), step + 3);
        other.Append(bytes.data(), bytes.size());
        if (uniform(2) == 0) {
          buffer.AppendBuffer(&other);
        } else {
          DataPosition from(&other);
          buffer.CopyFrom(&from, static_cast<int64>(bytes.size()));
        }
        model += bytes;
      } else if (op == 8) {  // a position moves
        const size_t k = static_cast<size_t>(uniform(positions.size()));
        const int64 target = uniform(length + 1);
        if (target >= at[k]) {
          positions[k]->Advance(target - at[k]);
        } else {
          positions[k]->Retract(at[k] - target);
        }
        at[k] = target;
      } else if (op == 9 && uniform(8) == 0) {
        buffer.Clear();
        model.clear();
        for (int64& i : at) i = 0;
      }
      REQUIRE_EQ(Contents(buffer), model);
      for (size_t k = 0; k < positions.size(); ++k) {
        CAPTURE(k);
        REQUIRE_EQ(positions[k]->Position(), at[k]);
        const StringPiece piece = positions[k]->PeekFast();
        if (at[k] < static_cast<int64>(model.size())) {
          REQUIRE_FALSE(piece.empty());
          REQUIRE_EQ(piece[0], model[static_cast<size_t>(at[k])]);
        } else {
          REQUIRE(piece.empty());
        }
      }
    }
  }
}

TEST_CASE("copies and assignments of positions carry registration; thread-compatible ones never register") {
  DataBuffer buffer(1024, 16, 0);
  buffer.Append("abcdef", 6);
  EXPECT_FALSE(buffer.HasNonThreadCompatiblePositions());
  DataPosition compatible(buffer, DataPosition::kThreadCompatible);
  EXPECT_FALSE(buffer.HasNonThreadCompatiblePositions());
  DataPosition registered(&buffer);
  EXPECT(buffer.HasNonThreadCompatiblePositions());
  registered.Advance(2);
  compatible.Advance(2);

  DataPosition copy(registered);
  DataPosition compatible_copy(registered, DataPosition::kThreadCompatible);
  DataPosition copy_of_compatible(compatible);
  buffer.Prepend("XY", 2);
  // Registered ones follow their byte; the others are not moved.
  EXPECT_EQ(registered.Position(), 4);
  EXPECT_EQ(copy.Position(), 4);
  EXPECT_EQ(compatible_copy.Position(), 2);
  EXPECT_EQ(copy_of_compatible.Position(), 2);
  EXPECT(copy.Buffer() == &buffer);
  EXPECT_DEATH(copy_of_compatible.Buffer(), "buffer_ == __null || next_ != __null");

  // Assignment from an unregistered position unregisters, and back.
  DataPosition assigned(&buffer);
  assigned = compatible;
  buffer.Prepend("Z", 1);
  EXPECT_EQ(assigned.Position(), 2);
  assigned = registered;
  buffer.Prepend("W", 1);
  EXPECT_EQ(assigned.Position(), registered.Position());
  EXPECT_EQ(assigned.PeekFast(), "cdef");

  // Assignment across buffers leaves the old list and joins the new one.
  auto* other = new DataBuffer(1024, 16, 0);
  other->Append("123", 3);
  DataPosition on_other(other);
  assigned = on_other;
  EXPECT_EQ(assigned.PeekFast(), "123");
  other->Prepend("0", 1);
  EXPECT_EQ(assigned.Position(), 1);
  delete other;  // detaches both
  EXPECT(assigned.Buffer() == nullptr);
  EXPECT_EQ(on_other.DebugString(), "Empty!");
  buffer.Prepend("V", 1);  // assigned is no longer on buffer's list
  EXPECT(assigned.Buffer() == nullptr);
}

TEST_CASE("Swap and Reset of positions carry registration with the place") {
  DataBuffer a(1024, 16, 0), b(1024, 16, 0);
  a.Append("aaaa", 4);
  b.Append("bbbbbb", 6);
  DataPosition on_a(&a);
  on_a.Advance(1);
  DataPosition on_b(b, DataPosition::kThreadCompatible);
  on_b.Advance(2);
  on_a.Swap(&on_b);
  EXPECT_EQ(on_a.Position(), 2);
  EXPECT_EQ(on_b.Position(), 1);
  a.Prepend("x", 1);  // on_b, now on a, is registered there
  b.Prepend("y", 1);  // on_a, now on b, is not registered
  EXPECT_EQ(on_b.Position(), 2);
  EXPECT_EQ(on_a.Position(), 2);
  EXPECT(on_b.Buffer() == &a);

  on_a.Reset(&a);  // registered, at a's start
  EXPECT_EQ(on_a.Position(), 0);
  EXPECT_EQ(on_a.PeekFast(), "xaaaa");
  a.Prepend("z", 1);
  EXPECT_EQ(on_a.Position(), 1);
  EXPECT_EQ(on_a.AdvanceToEnd(), 6);
  EXPECT(on_a.PeekFast().empty());
  EXPECT_EQ(DataPosition().DebugString(), "Empty!");
  EXPECT_EQ(DataPosition::DBRangeSize("ab" + 0, "ab" + 2), 2);
  EXPECT_DEATH(DataPosition::DBRangeSize("ab" + 2, "ab" + 0), "start > end");
}

TEST_CASE("Peek points into a block, copies straddling bytes, and fails whole") {
  DataBuffer buffer(1024, 16, 0);
  AppendAsBlocks(&buffer, {"abcd", "efgh"});
  DataPosition pos(&buffer);
  pos.Advance(1);
  struct Case {
    int64 n;
    const char* expected;  // null: not available
    bool in_block;
  } cases[] = {
      {0, "", true}, {3, "bcd", true}, {4, "bcde", false}, {7, "bcdefgh", false}, {8, nullptr, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.n);
    std::string scratch = "earlier";
    char array[16];
    const char* with_string = pos.Peek(c.n, &scratch);
    const char* with_array = pos.Peek(c.n, array);
    if (c.expected == nullptr) {
      EXPECT(with_string == nullptr);
      EXPECT(with_array == nullptr);
      EXPECT_EQ(scratch, "earlier");
      continue;
    }
    EXPECT_EQ(std::string(with_string, static_cast<size_t>(c.n)), c.expected);
    EXPECT_EQ(std::string(with_array, static_cast<size_t>(c.n)), c.expected);
    if (c.in_block) {
      EXPECT(with_string == ByteAddress(buffer, 1));
      EXPECT_EQ(scratch, "earlier");
    } else {
      EXPECT(with_string == scratch.data());
      EXPECT(with_array == array);
    }
    EXPECT_EQ(pos.Position(), 1);
  }
  // A position at a block's end peeks into the next block.
  pos.Advance(3);
  std::string scratch;
  EXPECT(pos.Peek(2, &scratch) == ByteAddress(buffer, 4));
  // A scratch string far larger than the peek gives its memory back.
  std::string big;
  big.reserve(9 << 20);
  pos.Retract(2);
  EXPECT_EQ(std::string(pos.Peek(4, &big), 4), "cdef");
  EXPECT_LT(big.capacity(), 1u << 20);
  std::string small;
  small.reserve(4 << 20);
  const size_t kept = small.capacity();
  pos.Peek(4, &small);
  EXPECT_EQ(small.capacity(), kept);
  EXPECT_DEATH(pos.Peek(-1, &small), "N >= 0");
}

TEST_CASE("ReadToBuffer and ReadToString take bytes across blocks or nothing") {
  DataBuffer buffer(1024, 16, 0);
  AppendAsBlocks(&buffer, {"abcd", "efgh", "ij"});
  DataPosition pos(&buffer);
  char out[16] = {};
  EXPECT_FALSE(pos.ReadToBuffer(out, 11));
  EXPECT_FALSE(pos.ReadToBuffer(out, -1));
  EXPECT_EQ(pos.Position(), 0);
  EXPECT(pos.ReadToBuffer(out, 6));
  EXPECT_EQ(std::string(out, 6), "abcdef");
  std::string s = "x";
  EXPECT_FALSE(pos.ReadToString(&s, 5));
  EXPECT_FALSE(pos.ReadToString(&s, -2));
  EXPECT(pos.ReadToString(&s, 0));
  EXPECT_EQ(s, "x");
  EXPECT(pos.ReadToString(&s, 4));
  EXPECT_EQ(s, "xghij");
  EXPECT(pos.IsEmpty());
  EXPECT_EQ(pos.Position(), 10);
}

TEST_CASE("varints straddle blocks; truncated or malformed ones fail without moving") {
  struct Case {
    uint64 value;
  } cases[] = {{0}, {1}, {127}, {128}, {300}, {16383}, {16384}, {0x7FFFFFFF}, {0xFFFFFFFF},
               {1ULL << 35}, {~0ULL}};
  for (const Case& c : cases) {
    char encoded[Varint::kMax64];
    const size_t n = static_cast<size_t>(Varint::Encode64(encoded, c.value) - encoded);
    for (size_t split = 0; split <= n; ++split) {
      CAPTURE(c.value);
      CAPTURE(split);
      // The varint after one byte, cut into two blocks at split.
      DataBuffer buffer(1024, 16, 0);
      AppendAsBlocks(&buffer, {"!" + std::string(encoded, split)});
      if (split < n) AppendAsBlocks(&buffer, {std::string(encoded + split, n - split) + "?"});
      DataPosition pos(&buffer);
      pos.Advance(1);
      uint64 v64 = 12345;
      EXPECT(pos.ReadVarint64(&v64));
      EXPECT_EQ(v64, c.value);
      EXPECT_EQ(pos.Position(), static_cast<int64>(1 + n));
      pos.Retract(static_cast<int64>(n));
      uint32 v32 = 12345;
      EXPECT_EQ(pos.ReadVarint32(&v32), c.value <= 0xFFFFFFFF);
      if (c.value <= 0xFFFFFFFF) {
        EXPECT_EQ(v32, c.value);
      } else {
        EXPECT_EQ(pos.Position(), 1);
      }
    }
  }
  // Truncated at the end of the data: false, unmoved.
  DataBuffer buffer(1024, 16, 0);
  AppendAsBlocks(&buffer, {"\x80", "\x80"});
  DataPosition pos(&buffer);
  uint32 v32;
  uint64 v64;
  EXPECT_FALSE(pos.ReadVarint32(&v32));
  EXPECT_FALSE(pos.ReadVarint64(&v64));
  EXPECT_EQ(pos.Position(), 0);
  // A fifth byte above 15 is not a 32-bit varint.
  DataBuffer malformed(1024, 16, 0);
  AppendAsBlocks(&malformed, {"\xff\xff", "\xff\xff\x10"});
  DataPosition at(&malformed);
  EXPECT_FALSE(at.ReadVarint32(&v32));
  EXPECT_EQ(at.Position(), 0);
  // No block at all.
  DataBuffer empty(1024, 16, 0);
  DataPosition nowhere(&empty);
  EXPECT_FALSE(nowhere.ReadVarint64(&v64));
  // A value with the top bit set is consumed but refused as non-negative.
  DataBuffer negative(1024, 16, 0);
  negative.WriteVarint32(0x80000000u);
  negative.WriteVarint32(0x7FFFFFFFu);
  DataPosition reader(&negative);
  int32 value;
  EXPECT_FALSE(reader.ReadVarint32NonNegative(&value));
  EXPECT_EQ(reader.Position(), 5);
  EXPECT(reader.ReadVarint32NonNegative(&value));
  EXPECT_EQ(value, 0x7FFFFFFF);
}

TEST_CASE("CopyTo shares from four maximum blocks on, into buffers and Cords") {
  struct Case {
    int64 n;
    bool shared;
  } cases[] = {{4000, false}, {4096, true}, {5000, true}};
  const std::string bytes = Bytes(6000);
  for (const Case& c : cases) {
    CAPTURE(c.n);
    DataBuffer src(1024, 16, 0);
    src.Append(bytes.data(), bytes.size());
    {
      DataPosition pos(&src);
      DataBuffer dst(1024, 16, 0);
      pos.CopyTo(&dst, static_cast<size_t>(c.n));
      EXPECT_EQ(Contents(dst), bytes.substr(0, static_cast<size_t>(c.n)));
      EXPECT_EQ(pos.Position(), c.n);
      EXPECT_EQ(ByteAddress(dst, 0) == ByteAddress(src, 0), c.shared);
    }
    Cord cord;
    {
      DataBuffer from(1024, 16, 0);
      from.Append(bytes.data(), bytes.size());
      DataPosition pos(&from);
      CordByteSink sink(&cord);
      pos.CopyTo(&sink, static_cast<size_t>(c.n));
      EXPECT_EQ(pos.Position(), c.n);
      EXPECT_EQ(CordReader(cord).Peek().data() == ByteAddress(from, 0), c.shared);
    }
    // The Cord outlives the buffer it shares with.
    EXPECT_EQ(cord.ToString(), bytes.substr(0, static_cast<size_t>(c.n)));
  }
  // Raw blocks go to a Cord as copies.
  const std::string raw = Bytes(5000, 3);
  DataBuffer src(1024, 16, 0);
  src.AppendRawBlock(raw.data(), 5000);
  DataPosition pos(&src);
  Cord cord;
  CordByteSink sink(&cord);
  pos.CopyToCord(&sink, 5000);
  EXPECT(CordReader(cord).Peek().data() != raw.data());
  EXPECT_EQ(cord.size(), 5000u);
}

TEST_CASE("blocks handed to Cords are released once, by whichever thread drops them last") {
  std::atomic<int> destroyed{0};
  const int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    auto* buffer = new DataBuffer(1024, 16, 0);
    const std::string bytes = Bytes(8192, round);
    buffer->Append(bytes.data(), bytes.size());
    buffer->AppendMemBlock(new CountedMemBlock(bytes, &destroyed));
    // Two readers share the same never-shared blocks at once, each into
    // its own Cord, through thread-compatible positions.
    Cord cords[2];
    std::thread readers[2];
    for (int r = 0; r < 2; ++r) {
      readers[r] = std::thread([&, r] {
        DataPosition pos(*buffer, DataPosition::kThreadCompatible);
        CordByteSink sink(&cords[r]);
        pos.CopyToCord(&sink, static_cast<size_t>(buffer->Length()));
      });
    }
    for (std::thread& t : readers) t.join();
    // One Cord is dropped on another thread while the buffer goes here.
    std::thread dropper([&] { cords[0] = Cord(); });
    delete buffer;
    dropper.join();
    EXPECT_EQ(cords[1].size(), 2 * bytes.size());
    EXPECT_EQ(destroyed.load(), round);  // the second Cord still holds it
    cords[1] = Cord();
    EXPECT_EQ(destroyed.load(), round + 1);
  }
}

// Answers "not from array new" for one address.
class RejectingMallocExtension : public MallocExtension {
 public:
  explicit RejectingMallocExtension(const void* rejected) : rejected_(rejected) {}
  bool VerifyArrayNewMemory(const void* p) override { return p != rejected_; }

 private:
  const void* const rejected_;
};

TEST_CASE("the expensive check finds a block whose memory is not from array new") {
  // Run in a child: the extension stays registered there.
  const auto check = [](bool expensive) {
    FLAGS_databuffer_expensive_check = expensive;
    DataBuffer buffer(1024, 0, 0);
    buffer.Append("abc", 3);
    MallocExtension::Register(new RejectingMallocExtension(ByteAddress(buffer, 0)));
    const std::string raw = Bytes(100);
    buffer.AppendRawBlock(raw.data(), 100);  // ends with CheckRep
  };
  EXPECT_DEATH(check(true), "VerifyArrayNewMemory(b->array)");
  const testing::ChildResult unchecked = testing::RunInChild([&] { check(false); });
  EXPECT_MESSAGE((unchecked.exited && unchecked.exit_code == 0), unchecked.Describe());
}

TEST_CASE("misuse of the buffer is fatal with the condition's text") {
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* text;
  } cases[] = {
      {"negative Advance", [] {
         DataBuffer b(1024, 0, 0);
         b.Append("abc", 3);
         DataPosition(&b).Advance(-1);
       }, "Check failed: n > 0 "},
      {"CopyFrom of a negative length", [] {
         DataBuffer b(1024, 0, 0);
         DataPosition p(&b);
         DataBuffer(1024, 0, 0).CopyFrom(&p, -1);
       }, "Check failed: n >= 0 "},
      {"CopyFrom beyond the data", [] {
         DataBuffer b(1024, 0, 0);
         b.Append("abc", 3);
         DataPosition p(&b);
         DataBuffer(1024, 0, 0).CopyFrom(&p, 4);
       }, "pos->HasAvailable(n)"},
      {"RemoveBefore a position of another buffer", [] {
         DataBuffer a(1024, 0, 0), b(1024, 0, 0);
         DataPosition p(&b);
         a.RemoveBefore(p);
       }, "p.buffer_ == this"},
      {"CopyToCord beyond the data", [] {
         DataBuffer b(1024, 0, 0);
         DataPosition p(&b);
         Cord c;
         CordByteSink sink(&c);
         p.CopyToCord(&sink, 1);
       }, "Check failed: HasAvailable(n) "},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_DEATH(c.body(), c.text);
  }
}

}  // namespace
