#include "strings/join.h"

#include <arpa/inet.h>

#include <array>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/util/ipaddress.h"
#include "testing/allocation_counter.h"
#include "testing/test.h"

namespace {

TEST_CASE("Join puts the separator only between neighbours") {
  EXPECT_EQ(strings::Join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(strings::Join(std::vector<std::string>{"a"}, ", "), "a");
  EXPECT_EQ(strings::Join(std::vector<std::string>{"a", "b", "c"}, ", "),
            "a, b, c");
  EXPECT_EQ(strings::Join(std::vector<std::string>{"a", "b", "c"}, ""), "abc");
  EXPECT_EQ(strings::Join(std::vector<std::string>{"a", "", "b"}, ","),
            "a,,b");
}

TEST_CASE("Join takes containers, initializer lists and iterator ranges") {
  const std::vector<std::string> v = {"x", "y", "z"};
  EXPECT_EQ(strings::Join(std::set<std::string>{"b", "a"}, "-"), "a-b");
  EXPECT_EQ(strings::Join(std::list<std::string>{"l", "m"}, "-"), "l-m");
  EXPECT_EQ(strings::Join(std::deque<std::string>{"d", "e"}, "-"), "d-e");
  EXPECT_EQ(strings::Join({"i", "j"}, "-"), "i-j");
  EXPECT_EQ(strings::Join(v.rbegin(), v.rend(), "-"), "z-y-x");
  const std::vector<StringPiece> pieces = {"p", "q"};
  EXPECT_EQ(strings::Join(pieces, "+"), "p+q");
  EXPECT_EQ(strings::Join(pieces.begin(), pieces.end(), "+"), "p+q");
  const StringPiece array[4] = {"1", "2", "3", "4"};
  EXPECT_EQ(strings::Join(array, ""), "1234");
  const std::array<const char*, 2> c_strings = {"c1", "c2"};
  EXPECT_EQ(strings::Join(c_strings, "/"), "c1/c2");
}

TEST_CASE("Join formats numbers through AlphaNum") {
  EXPECT_EQ(strings::Join(std::vector<int>{3, -1, 7}, ","), "3,-1,7");
  EXPECT_EQ(strings::Join(std::set<int>{7, 3, -1}, ","), "-1,3,7");
  EXPECT_EQ(strings::Join({1.5, 0.1}, " "), "1.5 0.1");
  EXPECT_EQ(strings::Join(std::vector<int>{255, 16}, ",",
                          strings::AlphaNumFormatter()),
            "255,16");
  const int numbers[] = {1, 2};
  EXPECT_EQ(strings::Join(numbers, numbers + 2, "|"), "1|2");
}

TEST_CASE("Join with the pair formatter") {
  const std::vector<std::pair<StringPiece, StringPiece>> params = {
      {"host", "a"}, {"port", "b"}};
  EXPECT_EQ(strings::Join(params, "&", strings::PairFormatter("=")),
            "host=a&port=b");
  EXPECT_EQ(strings::Join(params.data(), params.data() + 2, ";",
                          strings::PairFormatter("=")),
            "host=a;port=b");
  const std::map<std::string, int> counts = {{"x", 1}, {"y", 2}};
  EXPECT_EQ(strings::Join(counts, ",",
                          strings::PairFormatter(strings::AlphaNumFormatter(),
                                                 ":",
                                                 strings::StreamFormatter())),
            "x:1,y:2");
}

struct Point {
  int x, y;
};
std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << "(" << p.x << "," << p.y << ")";
}

TEST_CASE("Join with the stream formatter and a caller's formatter") {
  EXPECT_EQ(strings::Join(std::vector<Point>{{1, 2}, {3, 4}}, " ",
                          strings::StreamFormatter()),
            "(1,2) (3,4)");
  // Each element gets a fresh stream with default settings.
  EXPECT_EQ(strings::Join({1.0 / 3, 2.0}, ";", strings::StreamFormatter()),
            "0.333333;2");
  auto quoted = [](std::string* out, const std::string& s) {
    out->append("'").append(s).append("'");
  };
  EXPECT_EQ(strings::Join(std::vector<std::string>{"a", "b"}, ",", quoted),
            "'a','b'");
}

TEST_CASE("Join writes addresses, an unset one as <uninitialized IPAddress>") {
  in_addr a4;
  inet_pton(AF_INET, "10.0.0.1", &a4);
  in6_addr a6;
  inet_pton(AF_INET6, "2001:db8::1", &a6);
  const std::deque<IPAddress> addresses = {IPAddress(a4), IPAddress(),
                                           IPAddress(a6)};
  EXPECT_EQ(strings::Join(addresses, ", ", strings::StreamFormatter()),
            "10.0.0.1, <uninitialized IPAddress>, 2001:db8::1");
}

TEST_CASE("Join reserves the result once for strings and views") {
  const std::vector<std::string> parts(50, std::string(40, 'x'));
  const int64_t before = testing::AllocationCount();
  const std::string joined = strings::Join(parts, ", ");
  EXPECT_EQ(testing::AllocationCount() - before, 1);
  EXPECT_EQ(joined.size(), 50u * 40 + 49 * 2);
  const std::vector<StringPiece> views(parts.begin(), parts.end());
  const int64_t before_views = testing::AllocationCount();
  EXPECT_EQ(strings::Join(views, ", "), joined);
  EXPECT_EQ(testing::AllocationCount() - before_views, 1);
}

TEST_CASE("WordWrapAndJoin wraps and joins the lines") {
  std::string out = "old";
  strings::WordWrapAndJoin("aaa bbb ccc", 5, "\n", &out);
  EXPECT_EQ(out, "aaa\nbbb\nccc");
  strings::WordWrapAndJoin("", 5, "\n", &out);
  EXPECT_EQ(out, "");
}

}  // namespace
