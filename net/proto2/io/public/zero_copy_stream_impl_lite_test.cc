#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"

#include <string.h>

#include <string>
#include <vector>

#include "base/callback_factories.h"
#include "net/proto2/io/public/test_streams.h"
#include "strings/bytestream.h"
#include "strings/cord.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/vorl/stl_util.h"

namespace proto2 {
namespace io {
namespace {

using proto2_test::BlockString;
using proto2_test::RecordingInputStream;

TEST_CASE("ArrayInputStream lends blocks of at most block_size and takes back a tail") {
  const char data[] = "0123456789";
  ArrayInputStream input(data, 10, 4);
  const void* block;
  int size;
  REQUIRE(input.Next(&block, &size));
  EXPECT_EQ(BlockString(block, size), "0123");
  REQUIRE(input.Next(&block, &size));
  EXPECT_EQ(BlockString(block, size), "4567");
  input.BackUp(2);
  EXPECT_EQ(input.ByteCount(), 6);
  REQUIRE(input.Next(&block, &size));
  EXPECT_EQ(BlockString(block, size), "6789");
  EXPECT_FALSE(input.Next(&block, &size));
  EXPECT_EQ(input.ByteCount(), 10);
  EXPECT(input.AllowsAliasing());

  ArrayInputStream blocks(data, 10, 4);
  std::vector<int> sizes;
  while (blocks.Next(&block, &size)) sizes.push_back(size);
  EXPECT_EQ(sizes, (std::vector<int>{4, 4, 2}));
}

TEST_CASE("ArrayInputStream without a positive block size lends the whole array") {
  const char data[] = "0123456789";
  for (int block_size : {0, -1, -100}) {
    CAPTURE(block_size);
    ArrayInputStream input(data, 10, block_size);
    const void* block;
    int size;
    REQUIRE(input.Next(&block, &size));
    EXPECT_EQ(size, 10);
    EXPECT_FALSE(input.Next(&block, &size));
  }
}

TEST_CASE("ArrayInputStream Skip past the end stops at the end") {
  const char data[] = "0123456789";
  ArrayInputStream input(data, 10, 3);
  EXPECT(input.Skip(4));
  EXPECT_EQ(input.ByteCount(), 4);
  EXPECT(input.Skip(0));
  EXPECT_FALSE(input.Skip(7));
  EXPECT_EQ(input.ByteCount(), 10);
  const void* block;
  int size;
  EXPECT_FALSE(input.Next(&block, &size));
}

TEST_CASE("array streams refuse a BackUp without a Next just before") {
  const char data[] = "0123456789";
  const void* block;
  int size;
  EXPECT_DEATH(
      {
        ArrayInputStream input(data, 10, 4);
        input.Next(&block, &size);
        input.BackUp(1);
        input.BackUp(1);
      },
      "last_returned_size_ > 0 (0 vs. 0) BackUp() can only be called after a successful Next().");
  EXPECT_DEATH(
      {
        ArrayInputStream input(data, 10, 4);
        input.Next(&block, &size);
        input.BackUp(5);
      },
      "count <= last_returned_size_");
  EXPECT_DEATH(
      {
        ArrayInputStream input(data, 10, 4);
        input.Next(&block, &size);
        input.BackUp(-1);
      },
      "count >= 0");
  EXPECT_DEATH(
      {
        ArrayInputStream input(data, 10, 4);
        input.Skip(-1);
      },
      "count >= 0");
  char out[4];
  EXPECT_DEATH(
      {
        ArrayOutputStream output(out, 4);
        output.BackUp(0);
      },
      "last_returned_size_ > 0");
}

TEST_CASE("ArrayOutputStream fills a fixed array and then fails quietly") {
  char out[10];
  ArrayOutputStream output(out, 10, 4);
  void* block;
  int size;
  REQUIRE(output.Next(&block, &size));
  EXPECT_EQ(size, 4);
  memcpy(block, "abcd", 4);
  REQUIRE(output.Next(&block, &size));
  memcpy(block, "ef", 2);
  output.BackUp(2);
  EXPECT_EQ(output.ByteCount(), 6);
  REQUIRE(output.Next(&block, &size));
  EXPECT_EQ(size, 4);
  memcpy(block, "ghij", 4);
  EXPECT_FALSE(output.Next(&block, &size));
  EXPECT_EQ(std::string(out, 10), "abcdefghij");
}

TEST_CASE("StringOutputStream lends the capacity first, then doubles") {
  std::string target(100, 'x');
  target.shrink_to_fit();
  REQUIRE_EQ(target.capacity(), 100u);
  StringOutputStream output(&target);
  void* block;
  int size;
  REQUIRE(output.Next(&block, &size));
  EXPECT_EQ(size, 100);
  EXPECT_EQ(target.size(), 200u);
  EXPECT_EQ(output.ByteCount(), 200);  // the whole lent block counts
  memset(block, 'y', 30);
  output.BackUp(70);
  EXPECT_EQ(target.size(), 130u);
  EXPECT_EQ(target, std::string(100, 'x') + std::string(30, 'y'));

  // An empty string lends its inline capacity (15 bytes) before growing.
  std::string empty;
  StringOutputStream small(&empty);
  REQUIRE(small.Next(&block, &size));
  EXPECT_EQ(size, static_cast<int>(std::string().capacity()));
  REQUIRE(small.Next(&block, &size));
  EXPECT_EQ(empty.size(), 2 * std::string().capacity());
}

TEST_CASE("StringOutputStream needs a target") {
  void* block;
  int size;
  EXPECT_DEATH(
      {
        StringOutputStream output(nullptr);
        output.Next(&block, &size);
      },
      "Check failed: target_ != NULL ");
  std::string target;
  EXPECT_DEATH(
      {
        StringOutputStream output(&target);
        output.Next(&block, &size);
        output.BackUp(size + 1);
      },
      "count <= target_->size()");
}

TEST_CASE("StringOutputStream will not grow a full string past 2^31 - 1 bytes") {
  // 2^30 bytes: doubling them would pass the largest signed 32-bit size.
  // The pages are never touched.
  std::string target;
  STLStringResizeUninitialized(&target, size_t{1} << 30);
  STLStringResizeUninitialized(&target, target.capacity());
  const char* const data = target.data();
  const size_t full = target.size();
  testing::LogLines log;
  StringOutputStream output(&target);
  void* block;
  int size;
  EXPECT_FALSE(output.Next(&block, &size));
  EXPECT_EQ(log.Count("Cannot allocate buffer larger than kint32max for StringOutputStream."), 1);
  EXPECT_EQ(target.size(), full);
  EXPECT_EQ(target.data(), data);
}

std::string* ReturnTarget(std::string* target, int* runs) {
  ++*runs;
  return target;
}

TEST_CASE("LazyStringOutputStream asks for its string at the first Next only") {
  std::string target = "old";
  int runs = 0;
  {
    LazyStringOutputStream output(NewPermanentCallback(&ReturnTarget, &target, &runs));
    EXPECT_EQ(output.ByteCount(), 0);
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 0);

  LazyStringOutputStream output(NewPermanentCallback(&ReturnTarget, &target, &runs));
  void* block;
  int size;
  REQUIRE(output.Next(&block, &size));
  REQUIRE(output.Next(&block, &size));
  EXPECT_EQ(runs, 1);
  output.BackUp(size);
  EXPECT_EQ(output.ByteCount(), static_cast<int64>(target.size()));
  EXPECT_EQ(target.substr(0, 3), "old");
}

TEST_CASE("LazyStringOutputStream refuses a missing or self-deleting callback") {
  EXPECT_DEATH(LazyStringOutputStream output(nullptr), "'callback' Must be non NULL");
  std::string target;
  int runs = 0;
  EXPECT_DEATH(LazyStringOutputStream output(NewCallback(&ReturnTarget, &target, &runs)),
               "is not a repeatable callback!");
}

TEST_CASE("the default CopyToByteSink and ReadCord copy block by block") {
  const std::string bytes = "abcdefghijklmnopqrstuvwxyz";
  {
    RecordingInputStream input(bytes, {5});
    std::string out;
    strings::StringByteSink sink(&out);
    EXPECT(input.ZeroCopyInputStream::CopyToByteSink(&sink, 0));
    EXPECT(input.ZeroCopyInputStream::CopyToByteSink(&sink, -3));
    EXPECT_EQ(input.next_calls, 0);
    EXPECT(input.ZeroCopyInputStream::CopyToByteSink(&sink, 12));
    EXPECT_EQ(out, "abcdefghijkl");
    EXPECT_EQ(input.backups, std::vector<int>{3});
    EXPECT_EQ(input.ByteCount(), 12);
    // More than is left: everything there is appended, then false.
    EXPECT_FALSE(input.ZeroCopyInputStream::CopyToByteSink(&sink, 100));
    EXPECT_EQ(out, bytes);
  }
  {
    RecordingInputStream input(bytes, {5});
    Cord cord("123");
    EXPECT(input.ReadCord(&cord, 10));
    EXPECT_EQ(cord.ToString(), "123abcdefghij");
    EXPECT_EQ(input.backups, std::vector<int>{0});  // the block fits exactly
  }
}

TEST_CASE("the default WriteCord copies fragments across blocks") {
  Cord cord;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string piece(50 + i, static_cast<char>('a' + i % 26));
    cord.Append(Cord(piece));
    expected += piece;
  }
  struct Row {
    int array_size;
    int block_size;
    bool ok;
  } rows[] = {{4000, 7, true}, {4000, 1000, true}, {4000, -1, true}, {100, 16, false}};
  for (const Row& row : rows) {
    CAPTURE(row.block_size);
    CAPTURE(row.array_size);
    std::string array(row.array_size, '\0');
    ArrayOutputStream output(&array[0], row.array_size, row.block_size);
    EXPECT_EQ(output.ZeroCopyOutputStream::WriteCord(cord), row.ok);
    if (row.ok) {
      EXPECT_EQ(output.ByteCount(), static_cast<int64>(expected.size()));
      EXPECT_EQ(array.substr(0, expected.size()), expected);
    }
  }

  // An empty Cord writes nothing and asks for no block.
  char none[1];
  ArrayOutputStream full(none, 0);
  EXPECT(full.ZeroCopyOutputStream::WriteCord(Cord()));
}

TEST_CASE("an output stream without aliasing stops an aliased write") {
  char out[8];
  EXPECT_DEATH(
      {
        ArrayOutputStream output(out, 8);
        output.WriteAliasedRaw("ab", 2);
      },
      "This ZeroCopyOutputStream doesn't support aliasing. Reaching here usually means a "
      "ZeroCopyOutputStream implementation bug.");
}

// Reads a string through Read calls of the sizes asked, recording them;
// fails (-1) after fail_after bytes when that is not negative.
class FakeCopyingInput : public CopyingInputStream {
 public:
  FakeCopyingInput(std::string bytes, int fail_after = -1)
      : bytes_(std::move(bytes)), fail_after_(fail_after) {}
  int Read(void* buffer, int size) override {
    reads.push_back(size);
    if (fail_after_ >= 0 && position_ >= fail_after_) return -1;
    const int n = std::min<int>(size, bytes_.size() - position_);
    memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::vector<int> reads;

 private:
  std::string bytes_;
  int fail_after_;
  int position_ = 0;
};

TEST_CASE("CopyingInputStreamAdaptor reads blocks of 8192 unless told otherwise") {
  const std::string bytes(20000, 'q');
  for (int block_size : {0, -1, 8192}) {
    CAPTURE(block_size);
    FakeCopyingInput source(bytes);
    CopyingInputStreamAdaptor input(&source, block_size);
    const void* block;
    int size;
    std::vector<int> sizes;
    while (input.Next(&block, &size)) sizes.push_back(size);
    EXPECT_EQ(sizes, (std::vector<int>{8192, 8192, 3616}));
    EXPECT_EQ(input.ByteCount(), 20000);
    EXPECT_EQ(source.reads, (std::vector<int>{8192, 8192, 8192, 8192}));
  }
}

TEST_CASE("CopyingInputStreamAdaptor returns backed-up bytes and skips within them") {
  FakeCopyingInput source("0123456789abcdef");
  CopyingInputStreamAdaptor input(&source, 10);
  const void* block;
  int size;
  REQUIRE(input.Next(&block, &size));
  input.BackUp(6);
  EXPECT_EQ(input.ByteCount(), 4);
  EXPECT(input.Skip(2));  // within the backed-up bytes: no Read
  EXPECT_EQ(source.reads.size(), 1u);
  REQUIRE(input.Next(&block, &size));
  EXPECT_EQ(BlockString(block, size), "6789");
  EXPECT(input.Skip(3));
  EXPECT_EQ(input.ByteCount(), 13);
  REQUIRE(input.Next(&block, &size));
  EXPECT_EQ(BlockString(block, size), "def");
  EXPECT_FALSE(input.Skip(1));
}

TEST_CASE("CopyingInputStreamAdaptor keeps a read error") {
  FakeCopyingInput source("0123456789", 4);
  CopyingInputStreamAdaptor input(&source, 4);
  const void* block;
  int size;
  REQUIRE(input.Next(&block, &size));
  EXPECT_FALSE(input.Next(&block, &size));
  const size_t reads = source.reads.size();
  EXPECT_FALSE(input.Next(&block, &size));
  EXPECT_FALSE(input.Skip(1));
  EXPECT_EQ(source.reads.size(), reads);
}

TEST_CASE("CopyingInputStreamAdaptor misuse stops the process with its messages") {
  EXPECT_DEATH(
      {
        FakeCopyingInput source("0123");
        CopyingInputStreamAdaptor input(&source);
        input.BackUp(0);
      },
      "Check failed: backup_bytes_ == 0 && buffer_.get() != NULL  BackUp() can only be called "
      "after Next().");
  EXPECT_DEATH(
      {
        FakeCopyingInput source("0123");
        CopyingInputStreamAdaptor input(&source);
        const void* block;
        int size;
        input.Next(&block, &size);
        input.BackUp(5);
      },
      "count <= buffer_used_ (5 vs. 4)  Can't back up over more bytes than were returned by "
      "the last call to Next().");
  EXPECT_DEATH(
      {
        FakeCopyingInput source("0123");
        CopyingInputStreamAdaptor input(&source);
        const void* block;
        int size;
        input.Next(&block, &size);
        input.BackUp(-1);
      },
      "count >= 0 (-1 vs. 0)  Parameter to BackUp() can't be negative.");
}

TEST_CASE("the default CopyingInputStream Skip reads in pieces of 4096") {
  FakeCopyingInput source(std::string(10000, 'z'));
  EXPECT_EQ(source.CopyingInputStream::Skip(9000), 9000);
  EXPECT_EQ(source.reads, (std::vector<int>{4096, 4096, 808}));
  EXPECT_EQ(source.CopyingInputStream::Skip(5000), 1000);
}

// Collects what is written; fails every Write from the failing_write-th on
// (counting from 1) when that is positive.
class FakeCopyingOutput : public CopyingOutputStream {
 public:
  explicit FakeCopyingOutput(int failing_write = 0) : failing_write_(failing_write) {}
  bool Write(const void* buffer, int size) override {
    ++writes;
    if (failing_write_ > 0 && writes >= failing_write_) return false;
    written.append(static_cast<const char*>(buffer), size);
    return true;
  }
  int writes = 0;
  std::string written;

 private:
  int failing_write_;
};

TEST_CASE("CopyingOutputStreamAdaptor writes through a full block, on Flush and at the end") {
  FakeCopyingOutput sink;
  {
    CopyingOutputStreamAdaptor output(&sink, 4);
    void* block;
    int size;
    REQUIRE(output.Next(&block, &size));
    EXPECT_EQ(size, 4);
    memcpy(block, "ab", 2);
    output.BackUp(2);
    // The rest of the buffer comes next; nothing is written yet.
    REQUIRE(output.Next(&block, &size));
    EXPECT_EQ(size, 2);
    memcpy(block, "cd", 2);
    EXPECT_EQ(sink.writes, 0);
    REQUIRE(output.Next(&block, &size));
    EXPECT_EQ(sink.written, "abcd");
    memcpy(block, "efgh", 4);
    output.BackUp(3);
    EXPECT_EQ(output.ByteCount(), 5);
    EXPECT(output.Flush());
    EXPECT_EQ(sink.written, "abcde");
    REQUIRE(output.Next(&block, &size));
    memcpy(block, "wxyz", 4);
    output.BackUp(2);
  }
  EXPECT_EQ(sink.written, "abcdewx");
}

TEST_CASE("CopyingOutputStreamAdaptor keeps a write error") {
  FakeCopyingOutput sink(1);
  CopyingOutputStreamAdaptor output(&sink, 4);
  void* block;
  int size;
  REQUIRE(output.Next(&block, &size));
  EXPECT_FALSE(output.Flush());
  // One fresh buffer is still handed out; its bytes are never written.
  REQUIRE(output.Next(&block, &size));
  EXPECT_FALSE(output.Next(&block, &size));
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(sink.writes, 1);
}

TEST_CASE("CopyingOutputStreamAdaptor BackUp checks") {
  EXPECT_DEATH(
      {
        FakeCopyingOutput sink;
        CopyingOutputStreamAdaptor output(&sink, 4);
        output.BackUp(1);
      },
      "buffer_used_ == buffer_size_ (0 vs. 4)  BackUp() can only be called after Next().");
  EXPECT_DEATH(
      {
        FakeCopyingOutput sink;
        CopyingOutputStreamAdaptor output(&sink, 4);
        void* block;
        int size;
        output.Next(&block, &size);
        output.BackUp(5);
      },
      "count <= buffer_used_ (5 vs. 4)  Can't back up over more bytes than were returned by "
      "the last call to Next().");
}

}  // namespace
}  // namespace io
}  // namespace proto2
