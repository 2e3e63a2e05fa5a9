#include "strings/stringpiece.h"

#include <sstream>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

const StringPiece::size_type npos = StringPiece::npos;

// A standard string whose storage comes from a non-default allocator, as
// arena-backed strings do.
template <typename T>
struct TaggedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    typedef TaggedAllocator<U> other;
  };
  TaggedAllocator() = default;
  template <typename U>
  TaggedAllocator(const TaggedAllocator<U>&) {}
};

TEST_CASE("StringPiece is a pointer and a signed 64-bit length") {
  static_assert(sizeof(StringPiece) == 2 * sizeof(void*));
  static_assert(std::is_same_v<StringPiece::stringpiece_ssize_type, int64>);
  static_assert(std::is_same_v<StringPiece::size_type, uint64>);
  EXPECT_EQ(npos, ~uint64{0});
  EXPECT_EQ(static_cast<int64>(npos), -1);
}

TEST_CASE("StringPiece construction") {
  SUBCASE("default and cleared views are null and empty") {
    StringPiece p;
    EXPECT(p.data() == nullptr);
    EXPECT_EQ(p.size(), 0);
    StringPiece q("abc");
    q.clear();
    EXPECT(q.data() == nullptr);
    EXPECT(q.empty());
  }
  SUBCASE("a null C string gives the empty view, whose string is empty") {
    const char* null_str = nullptr;
    StringPiece p(null_str);
    EXPECT(p.data() == nullptr);
    EXPECT_EQ(p.size(), 0);
    EXPECT_EQ(p.ToString(), "");
    EXPECT_EQ(p.as_string(), "");
  }
  SUBCASE("a C string is viewed up to its first NUL") {
    const char text[] = "ab\0cd";
    StringPiece p(text);
    EXPECT(p.data() == text);
    EXPECT_EQ(p.size(), 2);
  }
  SUBCASE("pointer and length may hold NUL bytes") {
    StringPiece p("ab\0cd", 5);
    EXPECT_EQ(p.length(), 5);
    EXPECT_EQ(p[2], '\0');
    EXPECT_EQ(p.ToString(), std::string("ab\0cd", 5));
  }
  SUBCASE("standard strings of any allocator are viewed in place") {
    std::string s("hello");
    StringPiece p(s);
    EXPECT(p.data() == s.data());
    EXPECT_EQ(p.size(), 5);
    std::basic_string<char, std::char_traits<char>, TaggedAllocator<char>>
        tagged("tagged");
    StringPiece t(tagged);
    EXPECT(t.data() == tagged.data());
    EXPECT_EQ(t, "tagged");
  }
  SUBCASE("set re-points the view") {
    StringPiece p;
    p.set("xyz", 2);
    EXPECT_EQ(p, "xy");
  }
}

TEST_CASE("StringPiece sub-view constructors clip the length") {
  const StringPiece abc("abc");
  EXPECT_EQ(StringPiece(abc, 1), "bc");
  EXPECT_EQ(StringPiece(abc, 3), "");
  EXPECT(StringPiece(abc, 3).data() == abc.data() + 3);
  EXPECT_EQ(StringPiece(abc, 1, 1), "b");
  EXPECT_EQ(StringPiece(abc, 1, 100), "bc");
  EXPECT_EQ(StringPiece(abc, 0, 0), "");
}

TEST_CASE("StringPiece accessors, iterators and changes") {
  std::string s = "abcdef";
  StringPiece p(s);
  EXPECT(p.begin() == s.data());
  EXPECT(p.end() == s.data() + 6);
  EXPECT_EQ(std::string(p.rbegin(), p.rend()), "fedcba");
  p.remove_prefix(2);
  EXPECT_EQ(p, "cdef");
  p.remove_suffix(1);
  EXPECT_EQ(p, "cde");
  p.remove_prefix(3);
  EXPECT(p.empty());
  EXPECT(p.data() == s.data() + 5);
}

TEST_CASE("StringPiece Consume and ConsumeFromEnd") {
  StringPiece p("abc");
  EXPECT(p.Consume("ab"));
  EXPECT_EQ(p, "c");
  p = "abc";
  EXPECT_FALSE(p.Consume("x"));
  EXPECT_EQ(p, "abc");
  EXPECT_FALSE(p.Consume("abcd"));
  EXPECT(p.Consume(""));
  EXPECT_EQ(p, "abc");
  EXPECT(p.ConsumeFromEnd("bc"));
  EXPECT_EQ(p, "a");
  EXPECT_FALSE(p.ConsumeFromEnd("b"));
  EXPECT_EQ(p, "a");
}

TEST_CASE("StringPiece prefix, suffix and containment tests") {
  const StringPiece p("abcd");
  EXPECT(p.starts_with(""));
  EXPECT(p.starts_with("ab"));
  EXPECT_FALSE(p.starts_with("abcde"));
  EXPECT_FALSE(p.starts_with("b"));
  EXPECT(p.ends_with(""));
  EXPECT(p.ends_with("cd"));
  EXPECT_FALSE(p.ends_with("xabcd"));
  EXPECT(p.contains("bc"));
  EXPECT(p.contains(""));
  EXPECT_FALSE(p.contains("ca"));
  EXPECT(StringPiece().starts_with(""));
  EXPECT(StringPiece().contains(""));
}

TEST_CASE("StringPiece equality compares bytes, not pointers") {
  const std::string a = "same bytes, different buffers";
  const std::string b = a;
  EXPECT(StringPiece(a) == StringPiece(b));
  EXPECT(StringPiece() == StringPiece(""));
  EXPECT(StringPiece("ab") != StringPiece("abc"));
  EXPECT(StringPiece("abc") != StringPiece("abd"));
  // Long enough for the word-wise comparison; a difference in the middle.
  std::string c = std::string(100, 'x');
  std::string d = c;
  d[50] = 'y';
  EXPECT(StringPiece(c) != StringPiece(d));
  EXPECT(StringPiece(c) == StringPiece(std::string(100, 'x')));
}

TEST_CASE("StringPiece ordering is bytewise unsigned, shorter first on a tie") {
  struct Case {
    const char* a;
    const char* b;
    int compare;
  } cases[] = {
      {"ab", "abc", -1},   {"abc", "ab", 1},    {"abc", "abc", 0},
      {"", "", 0},         {"", "a", -1},       {"b", "abc", 1},
      {"\x7f", "\x80", -1}, {"\xff", "a", 1},   {"a\xe9", "az", 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.b);
    const StringPiece a(c.a), b(c.b);
    EXPECT_EQ(a.compare(b), c.compare);
    EXPECT_EQ(a < b, c.compare < 0);
    EXPECT_EQ(a >= b, c.compare >= 0);
    EXPECT_EQ(a > b, c.compare > 0);
    EXPECT_EQ(a <= b, c.compare <= 0);
  }
}

TEST_CASE("StringPiece searches give the documented results") {
  struct Case {
    const char* name;
    StringPiece::size_type result;
    StringPiece::size_type expected;
  };
  const StringPiece abc("abc");
  const StringPiece empty;
  const Case cases[] = {
      {"find empty on empty from 0", empty.find("", 0), 0},
      {"find empty on empty from 1", empty.find("", 1), npos},
      {"find empty on abc from 3", abc.find("", 3), 3},
      {"find empty on abc from 4", abc.find("", 4), npos},
      {"find empty on abc from 1", abc.find("", 1), 1},
      {"find bc", abc.find("bc"), 1},
      {"find bc from 2", abc.find("bc", 2), npos},
      {"find abcd", abc.find("abcd"), npos},
      {"find on empty", empty.find("a"), npos},
      {"find c from 3", abc.find('c', 3), npos},
      {"find c from 2", abc.find('c', 2), 2},
      {"find x", abc.find('x'), npos},
      {"rfind empty from npos", abc.rfind(""), 3},
      {"rfind empty from 1", abc.rfind("", 1), 1},
      {"rfind abcd", abc.rfind("abcd"), npos},
      {"rfind ab", StringPiece("abab").rfind("ab"), 2},
      {"rfind ab from 1", StringPiece("abab").rfind("ab", 1), 0},
      {"rfind a from 0", abc.rfind('a', 0), 0},
      {"rfind c from 1", abc.rfind('c', 1), npos},
      {"rfind byte on empty", empty.rfind('a'), npos},
      {"find_first_of empty set", abc.find_first_of(""), npos},
      {"find_first_of on empty", empty.find_first_of("ab"), npos},
      {"find_first_of cb", abc.find_first_of("cb"), 1},
      {"find_first_of one byte", abc.find_first_of("c"), 2},
      {"find_first_of xy", abc.find_first_of("xy"), npos},
      {"find_first_not_of empty set from 1", abc.find_first_not_of("", 1), 1},
      {"find_first_not_of empty set from 3", abc.find_first_not_of("", 3),
       npos},
      {"find_first_not_of ab", abc.find_first_not_of("ab"), 2},
      {"find_first_not_of a", abc.find_first_not_of('a'), 1},
      {"find_first_not_of abc", abc.find_first_not_of("cab"), npos},
      {"find_first_not_of on empty", empty.find_first_not_of(""), npos},
      {"find_last_of xb from npos", StringPiece("abcb").find_last_of("xb"), 3},
      {"find_last_of xb from 2", StringPiece("abcb").find_last_of("xb", 2), 1},
      {"find_last_of empty set", abc.find_last_of(""), npos},
      {"find_last_of one byte", abc.find_last_of("a"), 0},
      {"find_last_of none", abc.find_last_of("xy"), npos},
      {"find_last_not_of empty set from npos", abc.find_last_not_of(""), 2},
      {"find_last_not_of empty set from 1", abc.find_last_not_of("", 1), 1},
      {"find_last_not_of bc", abc.find_last_not_of("bc"), 0},
      {"find_last_not_of c", abc.find_last_not_of('c'), 1},
      {"find_last_not_of all", abc.find_last_not_of("abc"), npos},
      {"find_last_not_of on empty", empty.find_last_not_of(""), npos},
      {"find_last_not_of byte on empty", empty.find_last_not_of('a'), npos},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(c.result, c.expected);
  }
}

TEST_CASE("StringPiece byte-set searches treat bytes as unsigned") {
  const StringPiece p("a\xe9z\x80");
  EXPECT_EQ(p.find_first_of("\x80\xe9"), 1u);
  EXPECT_EQ(p.find_last_of("\x80\xe9"), 3u);
  EXPECT_EQ(p.find_first_not_of("a\xe9"), 2u);
  EXPECT_EQ(p.find_last_not_of("\x80z"), 1u);
}

TEST_CASE("StringPiece substr clips position and length") {
  const std::string s = "abc";
  const StringPiece abc(s);
  const StringPiece tail = abc.substr(10, 5);
  EXPECT(tail.empty());
  EXPECT(tail.data() == s.data() + 3);
  EXPECT_EQ(abc.substr(1, npos), "bc");
  EXPECT_EQ(abc.substr(1), "bc");
  EXPECT_EQ(abc.substr(0, 2), "ab");
  EXPECT_EQ(abc.substr(3), "");
}

TEST_CASE("StringPiece copy copies what remains after pos") {
  const StringPiece abc("abc");
  char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(abc.copy(buf, 10, 3), 0u);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(abc.copy(buf, 2, 0), 2u);
  EXPECT_EQ(std::string(buf, 3), "abx");
  EXPECT_EQ(abc.copy(buf, 10, 1), 2u);
  EXPECT_EQ(std::string(buf, 3), "bcx");
}

TEST_CASE("StringPiece copies into strings") {
  std::string target = "old";
  StringPiece("new text").CopyToString(&target);
  EXPECT_EQ(target, "new text");
  StringPiece().CopyToString(&target);
  EXPECT_EQ(target, "");
  StringPiece("ab").AppendToString(&target);
  StringPiece().AppendToString(&target);
  StringPiece("cd").AppendToString(&target);
  EXPECT_EQ(target, "abcd");
}

// Records each write the stream makes, to show how padding is written.
class RecordingBuf : public std::streambuf {
 public:
  std::vector<std::string> writes;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    writes.emplace_back(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) writes.emplace_back(1, static_cast<char>(c));
    return c;
  }
};

TEST_CASE("StringPiece stream output pads to the width and resets it") {
  SUBCASE("right adjustment pads before") {
    std::ostringstream os;
    os.width(5);
    os.fill('*');
    os << StringPiece("ab");
    EXPECT_EQ(os.str(), "***ab");
    EXPECT_EQ(os.width(), 0);
  }
  SUBCASE("left adjustment pads after") {
    std::ostringstream os;
    os.width(5);
    os.fill('*');
    os << std::left << StringPiece("ab");
    EXPECT_EQ(os.str(), "ab***");
    EXPECT_EQ(os.width(), 0);
  }
  SUBCASE("internal adjustment pads before") {
    std::ostringstream os;
    os.width(4);
    os << std::internal << StringPiece("ab");
    EXPECT_EQ(os.str(), "  ab");
  }
  SUBCASE("no padding when the view is as wide as the field") {
    std::ostringstream os;
    os.width(2);
    os << StringPiece("abc") << StringPiece("d");
    EXPECT_EQ(os.str(), "abcd");
  }
  SUBCASE("padding goes out in writes of at most 32 bytes") {
    RecordingBuf buf;
    std::ostream os(&buf);
    os.width(40);
    os << StringPiece("ab");
    REQUIRE_EQ(buf.writes.size(), 3u);
    EXPECT_EQ(buf.writes[0], std::string(32, ' '));
    EXPECT_EQ(buf.writes[1], std::string(6, ' '));
    EXPECT_EQ(buf.writes[2], "ab");
    EXPECT_EQ(os.width(), 0);
  }
  SUBCASE("a failed stream gets nothing and keeps its width") {
    std::ostringstream os;
    os.setstate(std::ios_base::badbit);
    os.width(7);
    os << StringPiece("ab");
    EXPECT_EQ(os.str(), "");
    EXPECT_EQ(os.width(), 7);
  }
}

TEST_CASE("StringPiece inline preconditions fail with the assertion texts") {
  SUBCASE("negative length") {
    EXPECT_DEATH(StringPiece("abc", -1), "len >= 0");
    EXPECT_DEATH(StringPiece().set("abc", -1), "len >= 0");
  }
  SUBCASE("index out of range") {
    const StringPiece abc("abc");
    EXPECT_DEATH((void)abc[-1], "0 <= i");
    EXPECT_DEATH((void)abc[3], "i < length_");
  }
  SUBCASE("removing more than the length") {
    StringPiece abc("abc");
    EXPECT_DEATH(abc.remove_prefix(4), "length_ >= n");
    EXPECT_DEATH(abc.remove_suffix(4), "length_ >= n");
  }
}

TEST_CASE("StringPiece sub-views and copy CHECK their positions") {
  const StringPiece abc("abc");
  EXPECT_DEATH(StringPiece(abc, -1), "Check failed: 0 <= pos (0 vs. -1)");
  EXPECT_DEATH(StringPiece(abc, 4), "Check failed: pos <= x.length_ (4 vs. 3)");
  EXPECT_DEATH(StringPiece(abc, -1, 1), "Check failed: 0 <= pos");
  EXPECT_DEATH(StringPiece(abc, 4, 1), "Check failed: pos <= x.length_");
  EXPECT_DEATH(StringPiece(abc, 1, -1), "Check failed: len >= 0 (-1 vs. 0)");
  char buf[4];
  EXPECT_DEATH(abc.copy(buf, 10, 4),
               "Check failed: pos <= ulen (4 vs. 3) requires 'pos' in "
               "[0,size).");
}

TEST_CASE("StringPiece sizes beyond the signed range are fatal") {
  EXPECT_EQ(StringPiece::CheckedSsizeTFromSizeT(12), 12);
  EXPECT_EQ(StringPiece::CheckedSsizeTFromSizeT(kint64max), kint64max);
  EXPECT_DEATH(StringPiece::CheckedSsizeTFromSizeT(size_t{1} << 63),
               "size too big: 9223372036854775808 details: size_t to int "
               "conversion");
}

}  // namespace
