#include "net/httpconnection/zlibpool.h"

#include <stdio.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "iobuffer/iobuffer.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/compression/zlib.h"
#include "util/freelist/freelist.h"

DECLARE_int32(v);

// Reads the pool for the tests.
struct ZLibPoolPeer {
  static int Idle() { return ZLibPool::zlib_list_->size(); }
};

namespace {

// The chained buffers check their invariants throughout these tests.
const bool expensive_checks_on = (FLAGS_databuffer_expensive_check = true);

std::string Text(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "chunk " + std::to_string(i % 31) + " of text; ";
  s.resize(n);
  return s;
}

std::string Contents(IOBuffer* buffer) {
  std::string s = buffer->ReadAtMost(-1).ToString();
  buffer->Unread();
  return s;
}

std::string GzipMember(const std::string& input) {
  IOBuffer buffer(1024, 16, 0);
  buffer.WriteString(input);
  REQUIRE(ZLibPool::Gzip(&buffer));
  return Contents(&buffer);
}

// Runs body in a child with verbose logging at level 2 and returns stderr.
std::string LogsOf(const std::function<void()>& body) {
  testing::ChildResult child = testing::RunInChild([&] {
    FLAGS_v = 2;
    body();
  });
  const bool exited_cleanly = child.exited && child.exit_code == 0;
  EXPECT_MESSAGE(exited_cleanly, child.Describe());
  return child.err;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_CASE("gzip and gunzip give back the bytes the buffer held, also when empty") {
  for (size_t n : {size_t{0}, size_t{1}, size_t{5000}, size_t{300000}}) {
    CAPTURE(n);
    const std::string input = Text(n);
    IOBuffer buffer(1024, 16, 0);
    buffer.WriteString(input);
    EXPECT(ZLibPool::Gzip(&buffer));
    EXPECT(ZLib::HasGzipHeader(Contents(&buffer).data(), static_cast<int>(buffer.Length())));
    EXPECT(ZLibPool::Gunzip(&buffer));
    EXPECT(Contents(&buffer) == input);
  }
}

TEST_CASE("gzip of an input longer than the limit leaves the buffer as it was") {
  const int32 saved = FLAGS_max_uncompress_bytes;
  FLAGS_max_uncompress_bytes = 1000;
  IOBuffer buffer(1024, 16, 0);
  buffer.WriteString(Text(1001));
  EXPECT_FALSE(ZLibPool::Gzip(&buffer));
  EXPECT_EQ(Contents(&buffer), Text(1001));
  IOBuffer fits(1024, 16, 0);
  fits.WriteString(Text(1000));
  EXPECT(ZLibPool::Gzip(&fits));
  FLAGS_max_uncompress_bytes = saved;
}

TEST_CASE("gunzip failures leave the buffer as the table says, with their log lines") {
  const std::string input = Text(5000);
  const std::string member = GzipMember(input);
  std::string announces_2mib = member;
  announces_2mib.replace(announces_2mib.size() - 4, 4, std::string("\x00\x00\x20\x00", 4));
  std::string announces_less = member;
  announces_less.replace(announces_less.size() - 4, 4, std::string("\x10\x00\x00\x00", 4));
  std::string bad_crc = member;
  bad_crc[bad_crc.size() - 8] ^= 1;

  struct Case {
    const char* name;
    std::string bytes;
    std::string left;  // the buffer afterwards
    std::string log;
  };
  const Case cases[] = {
      {"no gzip header", "plain text, not gzip", "plain text, not gzip",
       "Attempting to decompress input that does not have a gzip header."},
      {"trailer above the limit", announces_2mib, "",
       "Error decompressing, expected uncompressed bytes (2097152) exceed "
       "max_uncompressed_bytes (1048576)"},
      {"output too small (-5)", announces_less, announces_less,
       "Error decompressing (zlib error -5) compressed bytes: " +
           std::to_string(member.size()) + " uncompressed bytes: 16"},
      {"bad trailer", bad_crc, "", ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    IOBuffer buffer(1024, 16, 0);
    buffer.WriteString(c.bytes);
    EXPECT_FALSE(ZLibPool::Gunzip(&buffer));
    EXPECT(Contents(&buffer) == c.left);
    const std::string logs = LogsOf([&] {
      IOBuffer again(1024, 16, 0);
      again.WriteString(c.bytes);
      ZLibPool::Gunzip(&again);
    });
    if (c.log.empty()) {
      EXPECT_FALSE(Contains(logs, "Error"));
    } else {
      EXPECT_MESSAGE(Contains(logs, c.log), logs);
    }
  }
}

TEST_CASE("an explicit limit replaces the flag, whose value the warning still names") {
  const std::string member = GzipMember(Text(5000));
  IOBuffer buffer(1024, 16, 0);
  buffer.WriteString(member);
  EXPECT_FALSE(ZLibPool::Gunzip(&buffer, 4999));
  EXPECT_EQ(buffer.Length(), 0);
  const std::string logs = LogsOf([&] {
    IOBuffer again(1024, 16, 0);
    again.WriteString(member);
    ZLibPool::Gunzip(&again, 4999);
  });
  EXPECT(Contains(logs, "expected uncompressed bytes (5000) exceed max_uncompressed_bytes (1048576)"));
  IOBuffer fits(1024, 16, 0);
  fits.WriteString(member);
  EXPECT(ZLibPool::Gunzip(&fits, 5000));
}

TEST_CASE("successes log their sizes at verbose level 2") {
  const std::string logs = LogsOf([] {
    IOBuffer buffer(1024, 16, 0);
    buffer.WriteString(Text(5000));
    ZLibPool::Gzip(&buffer);
    const int64 packed = buffer.Length();
    ZLibPool::Gunzip(&buffer);
    fprintf(stderr, "packed=%lld\n", static_cast<long long>(packed));
  });
  const size_t at = logs.find("packed=");
  REQUIRE_NE(at, std::string::npos);
  const std::string packed = logs.substr(at + 7, logs.find('\n', at) - at - 7);
  EXPECT(Contains(logs, "compressed 5000 to " + packed));
  EXPECT(Contains(logs, "uncompressed " + packed + " to 5000"));
}

TEST_CASE("the pool keeps at most 100 idle objects") {
  std::vector<ZLib*> taken;
  for (int i = 0; i < 150; ++i) taken.push_back(ZLibPool::New());
  EXPECT_EQ(std::set<ZLib*>(taken.begin(), taken.end()).size(), 150u);
  const int idle_before = ZLibPoolPeer::Idle();
  EXPECT_EQ(idle_before, 0);
  for (ZLib* zlib : taken) ZLibPool::Free(zlib);
  EXPECT_EQ(ZLibPoolPeer::Idle(), 100);
  ZLibPool::Free(nullptr);
  EXPECT_EQ(ZLibPoolPeer::Idle(), 100);

  // Objects come back reinitialised: zlib framing, whatever they did before.
  ZLib* zlib = ZLibPool::New();
  zlib->SetGzipHeaderMode();
  ZLibPool::Free(zlib);
  zlib = ZLibPool::New();
  const std::string input = Text(100);
  uLongf size = ZLib::MinCompressbufSize(input.size());
  std::string out(size, '\0');
  EXPECT_EQ(zlib->Compress(reinterpret_cast<Bytef*>(&out[0]), &size,
                           reinterpret_cast<const Bytef*>(input.data()), input.size()),
            Z_OK);
  EXPECT_EQ(out[0], '\x78');  // a zlib header, not gzip's
  ZLibPool::Free(zlib);
  EXPECT_DEATH(ZLibPool::Initialize(), "Check failed: zlib_list_ == NULL ");
}

}  // namespace
