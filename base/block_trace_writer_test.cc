#include "base/block_trace_writer.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

namespace {

using base::vexil::Block;
using base::vexil::BlockTraceWriter;
using base::vexil::TraceWriter;

struct Chunk {
  int64 tid;
  int64 sequence;
  int32 is_used;
  std::string data;
};

uint64 Little(const std::string& s, size_t at, int bytes) {
  uint64 v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The chunks of a trace file; the padding words must be zero.
std::vector<Chunk> Chunks(const std::string& path) {
  const std::string file = testing::ReadFileOrDie(path);
  std::vector<Chunk> chunks;
  size_t at = 0;
  while (at + 40 <= file.size()) {
    EXPECT_EQ(Little(file, at, 8), 0u);
    EXPECT_EQ(Little(file, at + 28, 4), 0u);
    EXPECT_EQ(Little(file, at + 36, 4), 0u);
    Chunk c;
    c.tid = static_cast<int64>(Little(file, at + 8, 8));
    c.sequence = static_cast<int64>(Little(file, at + 16, 8));
    c.is_used = static_cast<int32>(Little(file, at + 24, 4));
    const size_t n = Little(file, at + 32, 4);
    c.data = file.substr(at + 40, n);
    chunks.push_back(c);
    at += 40 + n;
  }
  EXPECT_EQ(at, file.size());
  return chunks;
}

// The records of some chunks' data, as "<client>:<payload>".
std::vector<std::string> Records(const std::vector<Chunk>& chunks) {
  std::vector<std::string> records;
  for (const Chunk& c : chunks) {
    size_t at = 0;
    while (at + 3 <= c.data.size()) {
      const int client = static_cast<unsigned char>(c.data[at]);
      const size_t n = Little(c.data, at + 1, 2);
      records.push_back(std::to_string(client) + ":" + c.data.substr(at + 3, n));
      at += 3 + n;
    }
    EXPECT_EQ(at, c.data.size());
  }
  return records;
}

TEST_CASE("records reach the file in chunks naming the thread and block sequence") {
  testing::TempDir dir;
  BlockTraceWriter blocks(1, dir.File("trace").c_str());
  REQUIRE(blocks.Init(BlockTraceWriter::kNoAutoFlush));
  BlockTraceWriter::ResetPerThreadSequence();
  {
    TraceWriter a(&blocks, 7), b(&blocks, 255);
    EXPECT_EQ(a.Write("first", 5), 5);
    EXPECT_EQ(b.Write("", 0), 0);
    EXPECT_EQ(a.Write("second", 6), 6);
  }
  blocks.Flush(true);
  const std::vector<Chunk> chunks = Chunks(dir.File("trace"));
  REQUIRE_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].tid, GetCachedTID());
  EXPECT_EQ(chunks[0].sequence, 0);
  EXPECT_EQ(chunks[0].is_used, 1);  // this thread still owns the block
  EXPECT_EQ(Records(chunks), (std::vector<std::string>{"7:first", "255:", "7:second"}));
}

TEST_CASE("a record of 8149 bytes fills a block; 8150 is refused") {
  testing::ChildResult r = testing::RunInChild([] {
    testing::TempDir dir;
    BlockTraceWriter blocks(1, dir.File("trace").c_str());
    if (!blocks.Init(BlockTraceWriter::kNoAutoFlush)) return;
    TraceWriter writer(&blocks, 1);
    const std::string big(8150, 'x');
    printf("%d ", writer.Write(big.data(), 8150));
    printf("%d ", writer.Write(big.data(), 8149));
    printf("%d ", writer.Write("y", 1));  // the full block goes to the queue
    blocks.Flush(true);
    const std::vector<Chunk> chunks = Chunks(dir.File("trace"));
    printf("%zu %zu %d %zu %lld", chunks.size(), chunks[0].data.size(), chunks[0].is_used,
           chunks[1].data.size(), static_cast<long long>(chunks[1].sequence - chunks[0].sequence));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "0 8149 1 2 8152 0 4 1");
  EXPECT(r.err.find("RAW: Can't write trace data. Data too long: 8150 bytes which is more than "
                    "supported size of 8149 bytes\n") != std::string::npos);
}

TEST_CASE("with every block taken a write fails, unless a queued block may be stolen") {
  testing::ChildResult r = testing::RunInChild([] {
    testing::TempDir dir;
    for (const int flags : {BlockTraceWriter::kNoAutoFlush,
                            BlockTraceWriter::kNoAutoFlush | BlockTraceWriter::kStealUnflushed}) {
      BlockTraceWriter blocks(1, dir.File("trace").c_str());
      if (!blocks.Init(flags)) return;
      std::vector<Block*> held;
      for (int i = 0; i < 128; ++i) held.push_back(blocks.NextBlock());
      printf("%d ", held.back() != nullptr && blocks.NextBlock() == nullptr);
      // One full block waits in the queue.
      held[0]->used.store(10);
      blocks.ReleaseOwnership(held[0]);
      TraceWriter writer(&blocks, 1);
      printf("%d ", writer.Write("x", 1));
      for (size_t i = 1; i < held.size(); ++i) blocks.ReleaseOwnership(held[i]);
    }
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "1 0 1 1 ");
  EXPECT(r.err.find("RAW: Can't allocate a free block to write data.\n") != std::string::npos);
}

TEST_CASE("a partial flush is continued by later chunks of the same block") {
  testing::TempDir dir;
  BlockTraceWriter blocks(1, dir.File("trace").c_str());
  REQUIRE(blocks.Init(BlockTraceWriter::kNoAutoFlush));
  std::vector<Chunk> chunks;
  std::thread writer_thread([&] {
    TraceWriter writer(&blocks, 3);
    writer.Write("one", 3);
    blocks.Flush(true);
    writer.Write("two", 3);
  });
  writer_thread.join();  // the exiting thread hands its block over
  blocks.Flush(true);
  chunks = Chunks(dir.File("trace"));
  REQUIRE_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].is_used, 1);
  EXPECT_EQ(chunks[1].is_used, 0);
  EXPECT_EQ(chunks[0].tid, chunks[1].tid);
  EXPECT_EQ(chunks[0].sequence, chunks[1].sequence);
  EXPECT_NE(chunks[0].tid, GetCachedTID());
  EXPECT_EQ(Records(chunks), (std::vector<std::string>{"3:one", "3:two"}));
}

TEST_CASE("a new trace file of the same name is truncated; another name is opened") {
  testing::TempDir dir;
  BlockTraceWriter blocks(1, dir.File("a").c_str());
  REQUIRE(blocks.Init(BlockTraceWriter::kNoAutoFlush));
  TraceWriter writer(&blocks, 1);
  std::thread([&] { writer.Write("old", 3); }).join();
  blocks.Flush(true);
  EXPECT_FALSE(testing::ReadFileOrDie(dir.File("a")).empty());
  EXPECT(blocks.SetNewTraceFile(dir.File("a").c_str()));
  EXPECT(testing::ReadFileOrDie(dir.File("a")).empty());
  std::thread([&] { writer.Write("new", 3); }).join();
  blocks.Flush(true);
  EXPECT_EQ(Records(Chunks(dir.File("a"))), std::vector<std::string>{"1:new"});
  EXPECT(blocks.SetNewTraceFile(dir.File("b").c_str()));
  EXPECT_FALSE(blocks.SetNewTraceFile("/no/such/dir/trace"));
}

TEST_CASE("automatic flushing writes released blocks within a fraction of a second") {
  testing::TempDir dir;
  BlockTraceWriter blocks(1, dir.File("trace").c_str());
  REQUIRE(blocks.Init(0));
  TraceWriter writer(&blocks, 9);
  std::thread([&] { writer.Write("auto", 4); }).join();
  // No Flush: the flush thread finds the block on its 200 ms round; the
  // destructor's full flush is the upper bound.
  std::string text;
  for (int i = 0; i < 100 && text.empty(); ++i) {
    text = testing::ReadFileOrDie(dir.File("trace"));
    if (text.empty()) usleep(20000);
  }
  EXPECT_EQ(Records(Chunks(dir.File("trace"))), std::vector<std::string>{"9:auto"});
}

TEST_CASE("a second writer reuses the first one's key; old per-thread state is dropped") {
  testing::TempDir dir;
  std::vector<std::string> records;
  {
    // Destroyed with automatic flushing: its last flush writes even the
    // block this thread still holds.
    BlockTraceWriter first(1, dir.File("first").c_str());
    REQUIRE(first.Init(0));
    TraceWriter writer(&first, 1);
    writer.Write("to the first", 12);
  }
  BlockTraceWriter second(1, dir.File("second").c_str());
  REQUIRE(second.Init(BlockTraceWriter::kNoAutoFlush));
  {
    TraceWriter writer(&second, 2);
    EXPECT_EQ(writer.Write("to the second", 13), 13);
  }
  second.Flush(true);
  EXPECT_EQ(Records(Chunks(dir.File("second"))), std::vector<std::string>{"2:to the second"});
  EXPECT_EQ(Records(Chunks(dir.File("first"))), std::vector<std::string>{"1:to the first"});
}

TEST_CASE("a flush callback transforms each block before it is written") {
  testing::TempDir dir;
  static Block scratch;
  BlockTraceWriter blocks(1, dir.File("trace").c_str());
  blocks.SetFlushCallback(
      nullptr, &scratch, [](void*, const Block* block, Block** out, int used) {
        // Upper-cases the payload bytes.
        (*out)->flushed.store(0);
        (*out)->used.store(used);
        for (int i = 0; i < used; ++i) {
          const char c = block->data[i];
          (*out)->data[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
      });
  static bool started = false;
  blocks.SetStartFlushThreadCallback(nullptr, [](void*) { started = true; });
  REQUIRE(blocks.Init(BlockTraceWriter::kNoAutoFlush));
  TraceWriter writer(&blocks, 1);
  std::thread([&] { writer.Write("shout", 5); }).join();
  blocks.Flush(true);
  EXPECT(started);
  EXPECT_EQ(Records(Chunks(dir.File("trace"))), std::vector<std::string>{"1:SHOUT"});
}

TEST_CASE("a trace file that cannot be opened makes Init fail") {
  testing::ChildResult r = testing::RunInChild([] {
    BlockTraceWriter blocks(1, "/no/such/dir/trace");
    printf("%d", blocks.Init(0));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "0");
  EXPECT(r.err.find("RAW: Cannot open file: /no/such/dir/trace for writing. Error = 2, "
                    "message = No such file or directory\n") != std::string::npos);
}

TEST_CASE("misuse is fatal") {
  EXPECT_DEATH(BlockTraceWriter(0, "x"), "Check mem_size_mb > 0 failed");
  EXPECT_DEATH(BlockTraceWriter(1, nullptr), "Check filename failed");
  EXPECT_DEATH(TraceWriter(nullptr, 1),
               "Check block_trace_writer failed: BlockTraceWriter shouldn't be NULL");
  testing::TempDir dir;
  EXPECT_DEATH(
      {
        BlockTraceWriter blocks(1, dir.File("t").c_str());
        TraceWriter(&blocks, 0);
      },
      "Check client_id != kInvalidId failed");
  EXPECT_DEATH(
      {
        BlockTraceWriter blocks(1, dir.File("t").c_str());
        TraceWriter(&blocks, 256);
      },
      "Check client_id < kClientIdLimit failed");
  EXPECT_DEATH(
      {
        BlockTraceWriter blocks(1, dir.File("t").c_str());
        blocks.Init(BlockTraceWriter::kNoAutoFlush);
        Block* b = blocks.NextBlock();
        blocks.ReleaseOwnership(b);
        blocks.ReleaseOwnership(b);
      },
      "Trying to release an unused block.");
}

}  // namespace
