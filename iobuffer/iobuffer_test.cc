#include "iobuffer/iobuffer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/memblock.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace {

std::string Bytes(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + 7) % 251);
  return s;
}

// The unread bytes, left unread.
std::string Unread(const IOBuffer& buffer) { return buffer.ToString(); }

// A line read, or "<none>" when no line is complete.
std::string Line(IOBuffer* buffer) {
  const StringPiece line = buffer->ReadLine();
  return line.data() == nullptr ? "<none>" : line.ToString();
}

TEST_CASE("reads consume from the read end and Unread gives the latest read back") {
  IOBuffer buffer(1024, 16, 0);
  EXPECT_EQ(buffer.Length(), 0);
  buffer.WriteString("abcd");
  EXPECT_EQ(buffer.ReadAtMost(5), "abcd");  // all 4 of them
  EXPECT_EQ(buffer.Length(), 0);
  buffer.Unread();
  EXPECT_EQ(buffer.Length(), 4);
  EXPECT_EQ(buffer.ReadAtMost(2), "ab");
  EXPECT_EQ(buffer.ReadAtMost(1), "c");
  buffer.Unread();  // only the latest read comes back
  EXPECT_EQ(buffer.Length(), 2);
  buffer.WriteString("ef");
  EXPECT_EQ(buffer.ReadAtMost(-1), "cdef");
  buffer.Unread();
  buffer.Unread();  // nothing more to give back
  EXPECT_EQ(buffer.ReadAtMost(-1), "cdef");
}

TEST_CASE("consumed bytes are released at the next read, not before") {
  IOBuffer buffer(1024, 16, 0);
  buffer.WriteString("0123456789");
  EXPECT_EQ(buffer.ReadAtMost(4), "0123");
  EXPECT_EQ(buffer.Buffer()->Length(), 10);  // kept for Unread
  EXPECT_EQ(buffer.ReadAtMost(2), "45");
  EXPECT_EQ(buffer.Buffer()->Length(), 6);
  EXPECT_EQ(buffer.Skip(0), 0);  // forgets the latest read
  EXPECT_EQ(buffer.Buffer()->Length(), 4);
  buffer.Unread();
  EXPECT_EQ(Unread(buffer), "6789");
}

TEST_CASE("the readers take what is there and nothing when it is short") {
  IOBuffer buffer(128, 0, 0);
  const std::string bytes = Bytes(300);
  buffer.WriteString(bytes);  // blocks of 128 bytes
  EXPECT(buffer.Read(301) == nullptr);
  EXPECT_EQ(buffer.Length(), 300);
  const char* straddling = buffer.Read(200);
  REQUIRE(straddling != nullptr);
  EXPECT_EQ(std::string(straddling, 200), bytes.substr(0, 200));
  EXPECT_EQ(buffer.ReadFast(-1), bytes.substr(200, 56));  // the rest of a block
  EXPECT_EQ(buffer.ReadFast(10), bytes.substr(256, 10));
  EXPECT_EQ(buffer.Skip(100), 34);
  EXPECT(buffer.ReadFast(5).empty());
  EXPECT(buffer.IsEmpty());

  IOBuffer four(1024, 16, 0);
  four.WriteString("wxyz");
  EXPECT(four.Read(5) == nullptr);
  EXPECT_EQ(four.ReadAtMost(5), "wxyz");
  four.Unread();
  char out[4];
  EXPECT_FALSE(four.ReadToBufferN(out, 5));
  EXPECT(four.ReadToBufferN(out, 3));
  EXPECT_EQ(std::string(out, 3), "wxy");
  std::string rest = ">";
  four.ReadToString(&rest);
  EXPECT_EQ(rest, ">z");
  EXPECT(four.IsEmpty());
  EXPECT(four.LengthAtLeast(0));
  EXPECT_FALSE(four.LengthAtLeast(1));
}

TEST_CASE("lines end at CR LF, LF or a lone CR") {
  struct Case {
    const char* input;
    std::vector<std::string> lines;  // then "<none>"
    const char* left;                // unread afterwards
  } cases[] = {
      {"ab\r\ncd\n", {"ab", "cd"}, ""},
      {"ab\ncd", {"ab"}, "cd"},
      {"a\rb\r\n", {"a", "b"}, ""},
      {"\n\r\nx\n", {"", "", "x"}, ""},
      {"a\r\rb\n", {"a", "", "b"}, ""},
      {"abc", {}, "abc"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.input);
    IOBuffer buffer(128, 0, 0);
    buffer.WriteString(c.input);
    for (const std::string& line : c.lines) EXPECT_EQ(Line(&buffer), line);
    EXPECT_EQ(Line(&buffer), "<none>");
    EXPECT_EQ(Unread(buffer), c.left);
  }
  // ab LF cd gives cd once its end arrives.
  IOBuffer buffer(1024, 16, 0);
  buffer.WriteString("ab\ncd");
  EXPECT_EQ(Line(&buffer), "ab");
  EXPECT_EQ(Line(&buffer), "<none>");
  buffer.WriteString("\n");
  EXPECT_EQ(Line(&buffer), "cd");
  // An empty line points into the buffer.
  buffer.WriteString("\n");
  const StringPiece empty = buffer.ReadLine();
  EXPECT(empty.data() != nullptr);
  EXPECT_EQ(empty.size(), 0);
  int len = -1;
  EXPECT(buffer.ReadLine(&len) == nullptr);
  EXPECT_EQ(len, 0);
  buffer.WriteString("line\r\n");
  const char* line = buffer.ReadLine(&len);
  EXPECT_EQ(std::string(line, static_cast<size_t>(len)), "line");
}

// The lines of a whole stream: ends are CR LF, LF, or a lone CR (also one
// that ends the stream); *tail gets the bytes after the last end.
std::vector<std::string> ModelLines(const std::string& stream, std::string* tail) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] != '\n' && stream[i] != '\r') continue;
    lines.push_back(stream.substr(start, i - start));
    if (stream[i] == '\r' && i + 1 < stream.size() && stream[i + 1] == '\n') ++i;
    start = i + 1;
  }
  *tail = stream.substr(start);
  return lines;
}

TEST_CASE("lines come out the same however the bytes arrive and whenever they are read") {
  std::mt19937 random(77);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', 'c'};
  for (int round = 0; round < 400; ++round) {
    CAPTURE(round);
    std::string stream;
    const size_t length = random() % 600;
    for (size_t i = 0; i < length; ++i) stream += alphabet[random() % sizeof alphabet];
    std::string tail;
    const std::vector<std::string> expected = ModelLines(stream, &tail);

    IOBuffer buffer(128, 0, 0);
    std::vector<std::string> lines;
    std::vector<std::string> kept;  // caller memory of raw blocks
    kept.reserve(length + 1);
    for (size_t at = 0; at < stream.size();) {
      const size_t n = std::min<size_t>(random() % 150 + 1, stream.size() - at);
      const std::string piece = stream.substr(at, n);
      switch (random() % 3) {
        case 0:
          buffer.WriteString(piece);
          break;
        case 1:
          kept.push_back(piece);
          buffer.AppendRawBlock(kept.back().data(), static_cast<int64>(n));
          break;
        default: {
          IOBuffer other(128, 0, 0);
          other.WriteString(piece);
          buffer.AppendIOBuffer(&other);
        }
      }
      at += n;
      while (random() % 2 == 0) {
        const StringPiece line = buffer.ReadLine();
        if (line.data() == nullptr) break;
        lines.push_back(line.ToString());
      }
    }
    for (StringPiece line = buffer.ReadLine(); line.data() != nullptr; line = buffer.ReadLine()) {
      lines.push_back(line.ToString());
    }
    EXPECT(lines == expected);
    EXPECT_EQ(Unread(buffer), tail);
  }
}

TEST_CASE("a CR ending the data skips the LF that comes next, which Unread gives back") {
  IOBuffer buffer(1024, 16, 0);
  buffer.WriteString("ab\r");
  EXPECT_EQ(Line(&buffer), "ab");
  buffer.WriteString("\nx");
  EXPECT_EQ(buffer.Length(), 1);  // the LF went with the line
  EXPECT_EQ(Line(&buffer), "<none>");
  buffer.Unread();
  EXPECT_EQ(Unread(buffer), "ab\r\nx");
  EXPECT_EQ(Line(&buffer), "ab");
  buffer.WriteString("\n");
  EXPECT_EQ(Line(&buffer), "x");

  // A CR that does not end the data sets nothing.
  IOBuffer inner(1024, 16, 0);
  inner.WriteString("ab\rc");
  EXPECT_EQ(Line(&inner), "ab");
  inner.WriteString("\n");
  EXPECT_EQ(Line(&inner), "c");

  // Every append marked for it skips; the non-destructive ones do not.
  struct Case {
    const char* name;
    std::function<void(IOBuffer*)> append;
    const char* next_line;
  } cases[] = {
      {"WriteString", [](IOBuffer* b) { b->WriteString("\ncd\n"); }, "cd"},
      {"Append", [](IOBuffer* b) { b->Append("\ncd", "\n"); }, "cd"},
      {"printf", [](IOBuffer* b) { b->printf("\n%s\n", "cd"); }, "cd"},
      {"AppendStringDestructive",
       [](IOBuffer* b) {
         std::string s = "\ncd\n";
         b->AppendStringDestructive(&s);
       },
       "cd"},
      {"AppendIOBuffer",
       [](IOBuffer* b) {
         IOBuffer other(1024, 16, 0);
         other.WriteString("\ncd\n");
         b->AppendIOBuffer(&other);
       },
       "cd"},
      {"AppendIOBufferNonDestructive",
       [](IOBuffer* b) {
         IOBuffer other(1024, 16, 0);
         other.WriteString("\ncd\n");
         b->AppendIOBufferNonDestructive(other);
       },
       ""},
      {"AppendIOBufferNonDestructiveN",
       [](IOBuffer* b) {
         IOBuffer other(1024, 16, 0);
         other.WriteString("\ncd\nzz");
         b->AppendIOBufferNonDestructiveN(other, 4);
       },
       ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    IOBuffer b(1024, 16, 0);
    b.WriteString("ab\r");
    EXPECT_EQ(Line(&b), "ab");
    c.append(&b);
    EXPECT_EQ(Line(&b), c.next_line);
  }
}

TEST_CASE("ReadHTTPLine returns the line with its end and both lengths") {
  struct Case {
    const char* input;
    int len, eol_len;  // -1: no line
    const char* bytes;
  } cases[] = {
      {"hello\r\nrest", 5, 2, "hello\r\n"},
      {"x\n", 1, 1, "x\n"},
      {"\n", 0, 1, "\n"},
      {"a\rb\n", 3, 1, "a\rb\n"},
      {"no end\r", -1, -1, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.input);
    IOBuffer buffer(1024, 16, 0);
    buffer.WriteString(c.input);
    int len = -1, eol_len = -1;
    const char* line = buffer.ReadHTTPLine(&len, &eol_len);
    if (c.bytes == nullptr) {
      EXPECT(line == nullptr);
      EXPECT_EQ(Unread(buffer), c.input);
      continue;
    }
    REQUIRE(line != nullptr);
    EXPECT_EQ(len, c.len);
    EXPECT_EQ(eol_len, c.eol_len);
    EXPECT_EQ(std::string(line, strlen(c.bytes)), c.bytes);
    buffer.Unread();
    EXPECT(buffer.ReadHTTPLine(nullptr, &eol_len) != nullptr);  // outputs are optional
  }
}

TEST_CASE("matches at either end, truncation and prepending") {
  IOBuffer buffer(128, 0, 0);
  buffer.WriteString("GET / HTTP/1.0\r\n\r\n");
  EXPECT_FALSE(buffer.PrefixMatch("PUT", 3, true));
  EXPECT(buffer.PrefixMatch("GET", 3, false));
  EXPECT_EQ(buffer.Length(), 18);
  EXPECT(buffer.PrefixMatch("GET ", 4, true));
  EXPECT_EQ(buffer.Length(), 14);
  buffer.Unread();
  EXPECT_EQ(buffer.Length(), 18);
  EXPECT_FALSE(buffer.PrefixMatch(std::string(19, 'G').data(), 19, true));

  EXPECT_FALSE(buffer.SuffixMatch("\n\r\n\r", 4, true));
  EXPECT_EQ(buffer.Length(), 18);
  EXPECT(buffer.SuffixMatch("\r\n\r\n", 4, false));
  EXPECT_EQ(buffer.Length(), 18);
  EXPECT(buffer.SuffixMatch("\r\n\r\n", 4, true));
  EXPECT_EQ(Unread(buffer), "GET / HTTP/1.0");
  EXPECT_FALSE(buffer.SuffixMatch(std::string(15, 'x').data(), 15, false));

  EXPECT_FALSE(buffer.TruncateToLength(15));
  EXPECT(buffer.TruncateToLength(3));
  EXPECT_EQ(Unread(buffer), "GET");
  EXPECT(buffer.TruncateToLength(0));
  EXPECT(buffer.IsEmpty());

  IOBuffer prepended(1024, 16, 0);
  prepended.WriteString("abcdef");
  EXPECT_EQ(prepended.ReadAtMost(2), "ab");
  prepended.PrependString("x");
  EXPECT_EQ(prepended.ReadAtMost(-1), "xcdef");
  prepended.SetPin();
  EXPECT_DEATH(prepended.PrependString("y"), "pinpos_ == __null");
}

TEST_CASE("a pin keeps every byte after it until it is cleared") {
  IOBuffer buffer(128, 0, 0);
  const std::string header = "Header: " + std::string(300, 'h') + "\n";
  buffer.WriteString("old\n" + header + "body");
  EXPECT_EQ(Line(&buffer), "old");
  buffer.SetPin();
  EXPECT(buffer.is_pinned());
  EXPECT_EQ(buffer.Buffer()->Length(), static_cast<int64>(header.size()) + 4);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(buffer.ReadAtMost(7), "Header:");
    EXPECT_EQ(buffer.Skip(100), 100);
    EXPECT_EQ(buffer.ReadAtMost(10).size(), 10);
    EXPECT_EQ(buffer.Buffer()->Length(), static_cast<int64>(header.size()) + 4);
    buffer.UnreadToPin();
  }
  EXPECT_EQ(Line(&buffer), header.substr(0, header.size() - 1));
  EXPECT_EQ(buffer.ReadAtMost(2), "bo");
  buffer.ClearPin();
  EXPECT_FALSE(buffer.is_pinned());
  EXPECT_EQ(buffer.Buffer()->Length(), 4);  // the latest read stays
  buffer.Unread();
  EXPECT_EQ(buffer.ReadAtMost(-1), "body");
  buffer.UnreadToPin();  // without a pin: nothing
  EXPECT(buffer.IsEmpty());
}

TEST_CASE("printf appends exactly the formatted bytes, short or long, in the C locale") {
  struct Case {
    size_t width;
  } cases[] = {{0}, {255}, {256}, {300}, {5000}};
  for (const Case& c : cases) {
    CAPTURE(c.width);
    IOBuffer buffer(1024, 16, 0);
    buffer.WriteString("<");
    buffer.printf("%s|%d", std::string(c.width, 'p').c_str(), 42);
    EXPECT_EQ(Unread(buffer), "<" + std::string(c.width, 'p') + "|42");
  }
  const testing::ChildResult child = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    IOBuffer buffer(1024, 16, 0);
    buffer.printf("%.1f %s", 1.5, std::string(300, 'q').c_str());
    buffer.printf("%.2f", 2.25);
    _exit(Unread(buffer) == "1.5 " + std::string(300, 'q') + "2.25" ? 0 : 3);
  });
  EXPECT_MESSAGE((child.exited && child.exit_code == 0), child.Describe());

  IOBuffer appended(1024, 16, 0);
  appended.Append("n=", 12, " ", -3.5, " ", true);
  EXPECT_EQ(Unread(appended), "n=12 -3.5 1");
}

TEST_CASE("a format the C library cannot render appends nothing and is logged") {
  testing::LogLines log;
  IOBuffer buffer(1024, 16, 0);
  buffer.WriteString("x");
  // A wide character outside the "C" locale's character set.
  buffer.printf("%ls", L"\u0100");
  EXPECT_EQ(Unread(buffer), "x");
  EXPECT_EQ(log.Count("IOBuffer::printf: cannot format \"%ls\""), 1);
}

TEST_CASE("blocks change hands without copying") {
  // A destroyed string hands its bytes over.
  IOBuffer buffer(1024, 16, 0);
  std::string s = Bytes(5000);
  const char* bytes = s.data();
  buffer.AppendStringDestructive(&s);
  EXPECT(s.empty());
  EXPECT(buffer.GetReadPosition().PeekFast().data() == bytes);

  // Whole buffers move their blocks from 1000 bytes on.
  for (int64 n : {999, 1000}) {
    CAPTURE(n);
    IOBuffer src(1024, 16, 0);
    src.WriteString("consumed" + Bytes(static_cast<size_t>(n)));
    src.Skip(8);
    IOBuffer dst(1024, 16, 0);
    dst.WriteString("<");
    dst.AppendIOBuffer(&src);
    EXPECT(src.IsEmpty());
    EXPECT_EQ(Unread(dst), "<" + Bytes(static_cast<size_t>(n)));
    src.WriteString("again");
    EXPECT_EQ(src.ReadAtMost(-1), "again");
  }

  IOBuffer src(128, 0, 0);
  src.WriteString("xx" + Bytes(1000));
  src.Skip(2);
  IOBuffer dst(1024, 16, 0);
  dst.AppendIOBufferN(&src, 600);
  EXPECT_EQ(Unread(dst), Bytes(600));
  EXPECT_EQ(Unread(src), Bytes(1000).substr(600));
  EXPECT_EQ(src.GetReadPosition().Position(), 0);
  dst.AppendIOBufferN(&src, 0);
  EXPECT_EQ(src.Length(), 400);

  // The non-destructive forms leave the source as it was; from 1000 bytes
  // on they share its blocks.
  IOBuffer shared(1024, 16, 0);
  IOBuffer large(1024, 16, 0);
  large.WriteString(Bytes(3000));
  shared.AppendIOBufferNonDestructive(large);
  EXPECT_EQ(Unread(shared), Bytes(3000));
  EXPECT_EQ(large.Length(), 3000);
  EXPECT(shared.GetReadPosition().PeekFast().data() == large.GetReadPosition().PeekFast().data());
  shared.AppendIOBufferNonDestructiveN(large, 10);
  EXPECT_EQ(shared.Length(), 3010);

  IOBuffer pinned(1024, 16, 0);
  pinned.WriteString("abc");
  pinned.SetPin();
  EXPECT_DEATH(dst.AppendIOBuffer(&pinned), "!buf->is_pinned()");
  EXPECT_DEATH(dst.AppendIOBufferN(&pinned, 1), "!src->is_pinned()");
  EXPECT_DEATH(dst.AppendIOBuffer(&dst), "this != buf");
}

TEST_CASE("Cords go in and out; ToString and ToCord do not consume") {
  Cord cord;
  cord.Append(Bytes(100));
  cord.Append(Cord(Bytes(6000, 1)));
  IOBuffer buffer(1024, 16, 0);
  buffer.AppendCord(cord);
  EXPECT_EQ(buffer.Length(), 6100);
  EXPECT_EQ(buffer.ToString(), cord.ToString());
  const Cord back = buffer.ToCord();
  EXPECT_EQ(back.ToString(), cord.ToString());
  EXPECT_EQ(buffer.Length(), 6100);
  const char raw[] = "a raw block of caller memory that is longer than sixty-four bytes!";
  buffer.AppendRawBlock(raw, sizeof raw - 1);
  buffer.AppendMemBlock(new StringDataMemBlock(new std::string("tail")));
  const std::string all = buffer.ToString();
  EXPECT_EQ(all.substr(6100), std::string(raw) + "tail");
}

TEST_CASE("Clear, Swap and read positions") {
  IOBuffer a(1024, 16, 0), b(128, 0, 0);
  a.WriteString("apple\r");
  EXPECT_EQ(Line(&a), "apple");  // a line feed is pending in a
  a.SetPin();
  a.set_max_readfd_length(50);
  b.WriteString("banana");
  EXPECT_EQ(b.ReadAtMost(2), "ba");
  a.Swap(b);
  EXPECT_EQ(a.ReadAtMost(-1), "nana");
  a.Unread();
  EXPECT_EQ(a.Length(), 4);
  EXPECT(b.is_pinned());
  EXPECT_EQ(b.block_size(), 1024);
  EXPECT_EQ(b.GetMaxReadLength(100), 50);
  b.WriteString("\nz\n");  // b has the pending line feed now
  EXPECT_EQ(Line(&b), "z");
  a.Swap(a);
  EXPECT_EQ(a.Length(), 4);

  b.Clear();
  EXPECT(b.IsEmpty());
  EXPECT_FALSE(b.is_pinned());
  EXPECT_EQ(b.GetMaxReadLength(100), 50);  // the limit stays
  EXPECT_EQ(b.Buffer()->DebugString(), "");
  b.WriteString("\nq\n");  // no pending line feed after Clear
  EXPECT_EQ(Line(&b), "");

  IOBuffer c(1024, 16, 0);
  c.WriteString("0123456789");
  DataPosition mark = c.GetReadPosition();
  mark.Advance(6);
  c.SetReadPosition(mark);
  EXPECT_EQ(c.ReadAtMost(-1), "6789");
  EXPECT_EQ(c.DebugString(),
            "Current block:\n  [Length: 4 Real length: 1040 Type: 2]\n"
            "All blocks:\n  DataBuffer blocks:\n  [Length: 4 Real length: 1040 Type: 2]\n");
  c.set_block_size(2048);
  EXPECT_EQ(c.block_size(), 2048);
}

// A count of the calling thread's I/O ("syscr: " read calls, "syscw: "
// write calls) so far.
int64 ThreadIoCount(const char* field) {
  FILE* f = fopen("/proc/thread-self/io", "r");
  REQUIRE(f != nullptr);
  char line[128];
  int64 count = -1;
  while (fgets(line, sizeof line, f) != nullptr) {
    if (strncmp(line, field, strlen(field)) == 0) count = strtoll(line + strlen(field), nullptr, 10);
  }
  fclose(f);
  return count;
}

// Runs body and returns the read (or write) system calls it made.
int64 CallsOf(bool reads, const std::function<void()>& body) {
  const char* field = reads ? "syscr: " : "syscw: ";
  const auto count = [field] { return ThreadIoCount(field); };
  const int64 start = count();
  const int64 overhead = count() - start;  // the reading of the counts
  const int64 before = count();
  body();
  return count() - before - overhead;
}

struct Pipe {
  Pipe() {
    REQUIRE(pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0);
  }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  void Write(const std::string& bytes) {
    REQUIRE_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Drain() {
    std::string out;
    char chunk[65536];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(n));
    return out;
  }
  int fds[2];
};

TEST_CASE("ReadFD reads into reserved block room with one to four vectors and trims the rest") {
  Pipe p;
  const std::string bytes = Bytes(20480);
  p.Write(bytes);
  IOBuffer buffer(1024, 16, 0);
  int64 got = 0;
  // Passes of 1, 2, 3, 4, 4 and 4 full blocks, a short one of 2 blocks,
  // then one vector again, which finds the pipe empty.
  EXPECT_EQ(CallsOf(true, [&] { got = buffer.ReadFD(p.fds[0], 1 << 20); }), 8);
  EXPECT_EQ(got, 20480);
  EXPECT_EQ(buffer.ToString(), bytes);
  EXPECT_EQ(buffer.Buffer()->Length(), 20480);  // nothing reserved is left
  EXPECT_EQ(buffer.Buffer()->AppendRegionSize(), 1024);  // left by the last read

  // The bytes land in the room the buffer had, not in a copy of it.
  char* room = buffer.Buffer()->AppendPointer();
  p.Write("tail");
  EXPECT_EQ(buffer.ReadFD(p.fds[0], 100), 4);
  DataPosition pos = buffer.GetReadPosition();
  pos.Advance(20480);
  EXPECT(pos.PeekFast().data() == room);
  EXPECT_EQ(pos.PeekFast(), "tail");

  // A limit below the bytes available: one read of exactly that much.
  p.Write(bytes);
  EXPECT_EQ(CallsOf(true, [&] { got = buffer.ReadFD(p.fds[0], 1500); }), 2);
  EXPECT_EQ(got, 1500);
  EXPECT_EQ(p.Drain().size(), 20480u - 1500);
}

TEST_CASE("ReadFD reports end of file, errors and the unread-length limit") {
  Pipe p;
  IOBuffer buffer(1024, 16, 0);
  errno = 0;
  EXPECT_EQ(buffer.ReadFD(p.fds[0], 100), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(buffer.ReadFD(p.fds[0], 0), 0);
  EXPECT_EQ(buffer.ReadFD(-1, 100), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT(buffer.IsEmpty());
  EXPECT_EQ(buffer.Buffer()->Length(), 0);

  // The limit counts unread bytes.
  buffer.set_max_readfd_length(100);
  buffer.WriteString(Bytes(100));
  p.Write(Bytes(50));
  errno = 0;
  EXPECT_EQ(buffer.ReadFD(p.fds[0], 20), -1);
  EXPECT_EQ(errno, EXFULL);
  EXPECT_EQ(buffer.GetMaxReadLength(20), 0);
  buffer.Skip(10);
  EXPECT_EQ(buffer.GetMaxReadLength(20), 10);
  EXPECT_EQ(buffer.ReadFD(p.fds[0], 20), 10);
  EXPECT_EQ(buffer.Length(), 100);
  buffer.reset_max_readfd_length();
  EXPECT_EQ(buffer.ReadFD(p.fds[0], 1000), 40);

  // End of file once the writer is gone; bytes before it are returned.
  close(p.fds[1]);
  p.fds[1] = open("/dev/null", O_WRONLY);
  EXPECT_EQ(buffer.ReadFD(p.fds[0], 1000), 0);

  // A CR that ended the data skips the LF that arrives next.
  Pipe q;
  IOBuffer lines(1024, 16, 0);
  lines.WriteString("ab\r");
  EXPECT_EQ(Line(&lines), "ab");
  q.Write("\ncd\n");
  EXPECT_EQ(lines.ReadFD(q.fds[0], 100), 4);
  EXPECT_EQ(Line(&lines), "cd");

  EXPECT_DEATH(buffer.ReadFD(p.fds[0], -1), "Invalid length: -1");
  EXPECT_DEATH(buffer.WriteFD(p.fds[0], -5), "Invalid length: -5");
}

TEST_CASE("WriteFD writes with up to sixteen vectors and empties the buffer") {
  Pipe p;
  REQUIRE(fcntl(p.fds[1], F_SETPIPE_SZ, 65536) >= 0);
  IOBuffer buffer(1024, 16, 0);
  const std::string bytes = Bytes(40 * 1024);
  buffer.WriteString(bytes);  // forty blocks
  int64 written = 0;
  EXPECT_EQ(CallsOf(false, [&] { written = buffer.WriteFD(p.fds[1], 1 << 30); }), 3);
  EXPECT_EQ(written, 40 * 1024);
  EXPECT_EQ(p.Drain(), bytes);
  EXPECT_EQ(buffer.Length(), 0);
  EXPECT_EQ(buffer.Buffer()->DebugString(), "");

  // Part of the bytes: the rest stays, the written ones go at once.
  buffer.WriteString("0123456789");
  EXPECT_EQ(buffer.WriteFD(p.fds[1], 4), 4);
  EXPECT_EQ(buffer.Buffer()->Length(), 6);
  EXPECT_EQ(p.Drain(), "0123");
  // A pinned buffer keeps its bytes and blocks.
  buffer.SetPin();
  EXPECT_EQ(buffer.WriteFD(p.fds[1], 100), 6);
  EXPECT_EQ(buffer.Buffer()->Length(), 6);
  buffer.ClearPin();
  EXPECT_EQ(p.Drain(), "456789");
  errno = 0;
  buffer.WriteString("x");
  EXPECT_EQ(buffer.WriteFD(-1, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(buffer.Length(), 1);
}

TEST_CASE("WriteFD goes on after a short write and stops when the descriptor is full") {
  Pipe p;
  REQUIRE(fcntl(p.fds[1], F_SETPIPE_SZ, 4096) >= 0);
  const int64 capacity = fcntl(p.fds[1], F_GETPIPE_SZ);
  IOBuffer buffer(1024, 16, 0);
  const std::string bytes = Bytes(40 * 1024 + 100);
  buffer.WriteString(bytes);
  std::string received;
  int rounds = 0;
  while (!buffer.IsEmpty()) {
    const int64 left = buffer.Length();
    int64 written = 0;
    // A short write, then the full pipe answers EAGAIN: two calls; the last
    // round fits.
    EXPECT_EQ(CallsOf(false, [&] { written = buffer.WriteFD(p.fds[1], 1 << 30); }),
              left > capacity ? 2 : 1);
    EXPECT_EQ(written, std::min(capacity, left));
    received += p.Drain();
    ++rounds;
  }
  EXPECT_EQ(received, bytes);
  EXPECT_GT(rounds, 1);
  EXPECT_EQ(buffer.Buffer()->DebugString(), "");
}

TEST_CASE("a socketpair pump through ReadFD and WriteFD moves every byte in order") {
  int left[2], right[2];
  REQUIRE(socketpair(AF_UNIX, SOCK_STREAM, 0, left) == 0);
  REQUIRE(socketpair(AF_UNIX, SOCK_STREAM, 0, right) == 0);
  const int small = 4096;
  for (int fd : {left[0], left[1], right[0], right[1]}) {
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  const std::string bytes = Bytes(1 << 20, 5);
  std::thread producer([&] {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = write(left[0], bytes.data() + at, std::min<size_t>(7000, bytes.size() - at));
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(left[0]);
  });
  std::string received;
  std::thread consumer([&] {
    char chunk[3000];
    ssize_t n;
    while ((n = read(right[1], chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<size_t>(n));
  });
  // The pump: blocking descriptors, bounded reads.
  IOBuffer buffer(1024, 16, 0);
  for (;;) {
    const int64 n = buffer.ReadFD(left[1], 5000);
    if (n == 0) break;
    REQUIRE(n > 0);
    while (!buffer.IsEmpty()) REQUIRE(buffer.WriteFD(right[0], buffer.Length()) > 0);
  }
  close(right[0]);
  producer.join();
  consumer.join();
  close(left[1]);
  close(right[1]);
  EXPECT(received == bytes);
}

}  // namespace
