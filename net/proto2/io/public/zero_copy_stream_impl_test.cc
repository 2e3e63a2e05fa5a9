#include "net/proto2/io/public/zero_copy_stream_impl.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/test_streams.h"
#include "strings/bytestream.h"
#include "strings/cord.h"
#include "strings/cord_test_util.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace proto2 {
namespace io {
namespace {

using proto2_test::BlockString;
using proto2_test::ReadAll;
using proto2_test::RecordingInputStream;

// ---- Cord streams

TEST_CASE("CordInputStream over an empty Cord") {
  const Cord empty;
  CordInputStream input(empty);
  const void* data;
  int size;
  EXPECT_FALSE(input.Next(&data, &size));
  EXPECT_EQ(input.ByteCount(), 0);
  EXPECT(input.Skip(0));
  EXPECT_FALSE(input.Skip(1));
}

TEST_CASE("CordInputStream lends fragments whole and takes back their tails") {
  const Cord cord = cord_testing::Fragments({std::string(100, 'a'), std::string(50, 'b'),
                                             std::string(80, 'c')});
  CordInputStream input(cord);
  const void* data;
  int size;
  REQUIRE(input.Next(&data, &size));
  EXPECT_EQ(BlockString(data, size), std::string(100, 'a'));
  input.BackUp(30);
  EXPECT_EQ(input.ByteCount(), 70);
  REQUIRE(input.Next(&data, &size));
  EXPECT_EQ(size, 30);
  REQUIRE(input.Next(&data, &size));
  EXPECT_EQ(BlockString(data, size), std::string(50, 'b'));
  EXPECT(input.Skip(60));  // 60 of c
  EXPECT_EQ(input.ByteCount(), 210);
  REQUIRE(input.Next(&data, &size));
  EXPECT_EQ(BlockString(data, size), std::string(20, 'c'));
  input.BackUp(10);
  EXPECT_FALSE(input.Skip(11));
  EXPECT_EQ(input.ByteCount(), 230);
  EXPECT_FALSE(input.Next(&data, &size));

  EXPECT_DEATH(
      {
        CordInputStream again(cord);
        again.Next(&data, &size);
        again.BackUp(101);
      },
      "count <= pending_skip_");
}

TEST_CASE("CordInputStream copies to a sink from the middle of a fragment") {
  const Cord cord = cord_testing::MakeCord(cord_testing::Pattern(3000), {700, 900},
                                           cord_testing::Shape::kBalanced);
  const std::string bytes = cord.ToString();
  CordInputStream input(cord);
  const void* data;
  int size;
  REQUIRE(input.Next(&data, &size));
  input.BackUp(size - 10);
  std::string out;
  strings::StringByteSink sink(&out);
  EXPECT(input.CopyToByteSink(&sink, 1500));
  EXPECT_EQ(out, bytes.substr(10, 1500));
  EXPECT_EQ(input.ByteCount(), 1510);
  EXPECT_FALSE(input.CopyToByteSink(&sink, 2000));
  EXPECT_EQ(out, bytes.substr(10));
  EXPECT_EQ(input.ByteCount(), 3000);

  // Through a coded stream: a large Cord read shares the input's nodes.
  CordInputStream again(cord);
  CodedInputStream coded(&again);
  Cord read;
  REQUIRE(coded.ReadCord(&read, 2500));
  EXPECT_EQ(read.ToString(), bytes.substr(0, 2500));
}

TEST_CASE("CordOutputStream asks for regions up to its hint, then as large as the Cord") {
  for (int hint : {0, 1000, 10000}) {
    CAPTURE(hint);
    Cord cord("prefix");
    CordOutputStream output(&cord, hint);
    EXPECT_EQ(output.ByteCount(), 6);
    std::vector<int> sizes;
    for (int i = 0; i < 12; ++i) {
      const size_t before = cord.size();
      void* data;
      int size;
      REQUIRE(output.Next(&data, &size));
      memset(data, 'x', size);
      const size_t want = hint > static_cast<int>(before)
                              ? hint - before
                              : std::max<size_t>(before, CordOutputStream::kMinBlockSize);
      EXPECT_GT(size, 0);
      EXPECT_LE(static_cast<size_t>(size), want);
      EXPECT_EQ(cord.size(), before + size);
      sizes.push_back(size);
    }
    output.BackUp(5);
    EXPECT_EQ(output.ByteCount(), static_cast<int64>(cord.size()));
    EXPECT_EQ(cord.ToString().substr(0, 6), "prefix");
  }
}

TEST_CASE("a message written through CordOutputStream shares a large Cord payload") {
  const Cord payload(std::string(5000, 'p'));
  Cord out;
  {
    CordOutputStream output(&out, 0);
    CodedOutputStream coded(&output);
    coded.WriteVarint32(5000);
    coded.WriteCord(payload);
    coded.WriteString("tail");
  }
  EXPECT_EQ(out.ToString(), "\x88\x27" + std::string(5000, 'p') + "tail");
}

// ---- File streams

TEST_CASE("file streams round trip through a file; a skip may pass the end") {
  testing::TempDir dir;
  const std::string path = dir.File("data");
  std::string expected;
  for (int i = 0; i < 30000; ++i) expected += static_cast<char>('a' + i % 23);
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    REQUIRE(fd >= 0);
    FileOutputStream output(fd);
    CodedOutputStream coded(&output);
    coded.WriteRaw(expected.data(), static_cast<int>(expected.size()));
    EXPECT_EQ(coded.ByteCount(), 30000);
  }
  EXPECT_EQ(testing::ReadFileOrDie(path), expected);

  const int fd = open(path.c_str(), O_RDONLY);
  REQUIRE(fd >= 0);
  FileInputStream input(fd, 1000);
  const void* data;
  int size;
  REQUIRE(input.Next(&data, &size));
  EXPECT_EQ(size, 1000);
  input.BackUp(400);
  EXPECT(input.Skip(1400));  // 400 backed up, then a seek
  REQUIRE(input.Next(&data, &size));
  EXPECT_EQ(BlockString(data, size), expected.substr(2000, 1000));
  // A regular file accepts any position: the full count is reported.
  EXPECT(input.Skip(100000));
  EXPECT_FALSE(input.Next(&data, &size));
  EXPECT_EQ(input.GetErrno(), 0);
  EXPECT(input.Close());
}

TEST_CASE("a pipe's Skip tries lseek once, then reads") {
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  const std::string text = "0123456789";
  REQUIRE(write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()));
  close(fds[1]);
  FileInputStream input(fds[0], 4);
  EXPECT(input.Skip(3));
  const void* data;
  int size;
  REQUIRE(input.Next(&data, &size));
  EXPECT_EQ(BlockString(data, size), "3456");

  // Put a regular file behind the same descriptor: a retried lseek would
  // now succeed and report the full count; reading reports the end.
  testing::TempDir dir;
  testing::WriteFileOrDie(dir.File("short"), "abc");
  const int file = open(dir.File("short").c_str(), O_RDONLY);
  REQUIRE(file >= 0);
  REQUIRE(dup2(file, fds[0]) == fds[0]);
  close(file);
  EXPECT_FALSE(input.Skip(100));
  EXPECT(input.Close());
}

// Signals caught by the reading thread.
std::atomic<int> g_signals{0};
void CountSignal(int) { ++g_signals; }

// The state letter of a thread of this process (R, S, ...).
char ThreadState(pid_t tid) {
  const std::string stat =
      testing::ReadFileOrDie("/proc/self/task/" + std::to_string(tid) + "/stat");
  return stat[stat.rfind(')') + 2];
}

TEST_CASE("a read interrupted by a signal is retried") {
  struct sigaction action = {};
  action.sa_handler = &CountSignal;  // no SA_RESTART: read fails with EINTR
  struct sigaction old_action;
  REQUIRE(sigaction(SIGUSR1, &action, &old_action) == 0);
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  g_signals = 0;
  std::atomic<pid_t> reader_tid{0};
  std::string got;
  int error = -1;
  std::thread reader([&] {
    reader_tid = static_cast<pid_t>(syscall(SYS_gettid));
    FileInputStream input(fds[0]);
    got = ReadAll(&input);
    error = input.GetErrno();
  });
  while (reader_tid == 0) std::this_thread::yield();
  while (ThreadState(reader_tid) != 'S') std::this_thread::yield();  // in read
  pthread_kill(reader.native_handle(), SIGUSR1);
  while (g_signals == 0) std::this_thread::yield();
  REQUIRE(write(fds[1], "after", 5) == 5);
  close(fds[1]);
  reader.join();
  EXPECT_EQ(got, "after");
  EXPECT_EQ(error, 0);
  close(fds[0]);
  sigaction(SIGUSR1, &old_action, nullptr);
}

TEST_CASE("FileOutputStream::Close closes the descriptor even when the flush fails") {
  const int fd = open("/dev/full", O_WRONLY);
  REQUIRE(fd >= 0);
  FileOutputStream output(fd);
  void* data;
  int size;
  REQUIRE(output.Next(&data, &size));
  memset(data, 'f', size);
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(output.GetErrno(), ENOSPC);
  EXPECT_FALSE(output.Close());
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
  EXPECT_EQ(errno, EBADF);
}

TEST_CASE("a closed file stream refuses further use") {
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  EXPECT_DEATH(
      {
        FileInputStream input(fds[0]);
        input.Close();
        input.Close();
      },
      "Check failed: !is_closed_ ");
  EXPECT_DEATH(
      {
        FileInputStream input(fds[0]);
        input.Close();
        const void* data;
        int size;
        input.Next(&data, &size);
      },
      "Check failed: !is_closed_ ");
  EXPECT_DEATH(
      {
        FileOutputStream output(fds[1]);
        output.Close();
        output.Close();
      },
      "Check failed: !is_closed_ ");
  close(fds[0]);
  close(fds[1]);
}

TEST_CASE("close on delete: a failing close is logged") {
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  testing::LogLines log;
  {
    FileInputStream input(fds[0]);
    input.SetCloseOnDelete(true);
  }
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  EXPECT_EQ(log.Count("close() failed"), 0);
  {
    FileOutputStream output(fds[1]);
    output.SetCloseOnDelete(true);
    close(fds[1]);  // behind the stream's back
  }
  EXPECT_EQ(log.Count("close() failed: Bad file descriptor"), 1);
}

// ---- iostreams

TEST_CASE("iostream adaptors round trip; a stream error ends the data") {
  std::ostringstream out;
  {
    OstreamOutputStream output(&out, 16);
    CodedOutputStream coded(&output);
    for (uint32 i = 0; i < 1000; ++i) coded.WriteVarint32(i * i);
  }
  std::istringstream in(out.str());
  IstreamInputStream input(&in, 10);
  {
    CodedInputStream coded(&input);
    for (uint32 i = 0; i < 1000; ++i) {
      uint32 value;
      REQUIRE(coded.ReadVarint32(&value));
      EXPECT_EQ(value, i * i);
    }
    uint32 value;
    EXPECT_FALSE(coded.ReadVarint32(&value));
  }
  EXPECT_EQ(input.ByteCount(), static_cast<int64>(out.str().size()));

  std::istringstream failed("abc");
  failed.setstate(std::ios::failbit);
  IstreamInputStream failed_input(&failed);
  const void* data;
  int size;
  EXPECT_FALSE(failed_input.Next(&data, &size));

  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  OstreamOutputStream bad_output(&bad, 4);
  void* block;
  REQUIRE(bad_output.Next(&block, &size));
  memset(block, 'b', size);
  EXPECT_FALSE(bad_output.Next(&block, &size));
  // One fresh buffer is still lent; it is never written.
  EXPECT(bad_output.Next(&block, &size));
  EXPECT_FALSE(bad_output.Next(&block, &size));
}

// ---- ConcatenatingInputStream

TEST_CASE("ConcatenatingInputStream reads its streams in order as one") {
  ArrayInputStream a("01234", 5), b("", 0), c("abcdefg", 7, 3);
  ZeroCopyInputStream* streams[] = {&a, &b, &c};
  ConcatenatingInputStream input(streams, 3);
  EXPECT(input.AllowsAliasing());
  EXPECT_EQ(ReadAll(&input), "01234abcdefg");
  EXPECT_EQ(input.ByteCount(), 12);

  ArrayInputStream a2("01234", 5), b2("", 0), c2("abcdefg", 7, 3);
  ZeroCopyInputStream* streams2[] = {&a2, &b2, &c2};
  ConcatenatingInputStream skipping(streams2, 3);
  EXPECT(skipping.Skip(8));
  EXPECT_EQ(skipping.ByteCount(), 8);
  const void* data;
  int size;
  REQUIRE(skipping.Next(&data, &size));
  EXPECT_EQ(BlockString(data, size), "def");
  skipping.BackUp(1);
  EXPECT_EQ(ReadAll(&skipping), "fg");
  EXPECT_FALSE(skipping.Skip(1));
}

TEST_CASE("ConcatenatingInputStream copies across streams; aliasing needs every stream") {
  RecordingInputStream a("hello ", {4}), b("there", {2}, /*allows_aliasing=*/false);
  ZeroCopyInputStream* streams[] = {&a, &b};
  ConcatenatingInputStream input(streams, 2);
  EXPECT_FALSE(input.AllowsAliasing());
  std::string out;
  strings::StringByteSink sink(&out);
  EXPECT(input.CopyToByteSink(&sink, 8));
  EXPECT_EQ(out, "hello th");
  EXPECT_FALSE(input.CopyToByteSink(&sink, 10));
  EXPECT_EQ(out, "hello there");
  EXPECT_EQ(input.ByteCount(), 11);
}

TEST_CASE("ConcatenatingInputStream over nothing, and BackUp after its end") {
  ConcatenatingInputStream none(nullptr, 0);
  const void* data;
  int size;
  EXPECT_FALSE(none.Next(&data, &size));
  EXPECT_EQ(none.ByteCount(), 0);
  EXPECT_DEATH(none.BackUp(0), "Can't BackUp() after failed Next().");
}

// ---- LimitingInputStream

TEST_CASE("LimitingInputStream hands out only the limit and leaves the rest behind") {
  const std::string bytes = std::string(64, 'L') + "next";
  {
    RecordingInputStream input(bytes, {64});
    {
      LimitingInputStream limited(&input, 10);
      EXPECT(limited.AllowsAliasing());
      const void* data;
      int size;
      REQUIRE(limited.Next(&data, &size));
      EXPECT_EQ(size, 10);
      EXPECT_EQ(limited.ByteCount(), 10);
      EXPECT_FALSE(limited.Next(&data, &size));
    }
    EXPECT_EQ(input.backups, std::vector<int>{54});
    EXPECT_EQ(ReadAll(&input), std::string(54, 'L') + "next");
  }
  {
    // Backing up over an overshoot returns the hidden bytes too.
    RecordingInputStream input(bytes, {64});
    {
      LimitingInputStream limited(&input, 10);
      const void* data;
      int size;
      REQUIRE(limited.Next(&data, &size));
      limited.BackUp(4);
      EXPECT_EQ(limited.ByteCount(), 6);
      REQUIRE(limited.Next(&data, &size));
      EXPECT_EQ(size, 4);
      EXPECT_EQ(limited.ByteCount(), 10);
    }
    EXPECT_EQ(input.backups, (std::vector<int>{58, 58}));
    EXPECT_EQ(input.ByteCount(), 10);
  }
}

TEST_CASE("LimitingInputStream Skip and CopyToByteSink stop at the limit") {
  const std::string bytes = "0123456789abcdef";
  {
    RecordingInputStream input(bytes, {3});
    LimitingInputStream limited(&input, 8);
    EXPECT(limited.Skip(5));
    EXPECT_FALSE(limited.Skip(5));
    EXPECT_EQ(limited.ByteCount(), 8);
    EXPECT_EQ(input.ByteCount(), 8);
  }
  {
    RecordingInputStream input(bytes, {3});
    LimitingInputStream limited(&input, 8);
    std::string out;
    strings::StringByteSink sink(&out);
    EXPECT(limited.CopyToByteSink(&sink, 2));
    EXPECT_FALSE(limited.CopyToByteSink(&sink, 7));
    EXPECT_EQ(out, "01234567");
    EXPECT_FALSE(limited.CopyToByteSink(&sink, 1));
  }
  {
    // After an overshooting Next the limit is negative: nothing more.
    RecordingInputStream input(bytes, {16});
    LimitingInputStream limited(&input, 8);
    const void* data;
    int size;
    REQUIRE(limited.Next(&data, &size));
    EXPECT_FALSE(limited.Skip(1));
    std::string out;
    strings::StringByteSink sink(&out);
    EXPECT_FALSE(limited.CopyToByteSink(&sink, 1));
    EXPECT(out.empty());
  }
}

}  // namespace
}  // namespace io
}  // namespace proto2
