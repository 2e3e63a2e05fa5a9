#include "util/vorl/container_logging.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test.h"

namespace {

template <typename Logger>
std::string Text(const Logger& logger) {
  std::ostringstream out;
  out << logger;
  return out.str();
}

TEST_CASE("short and legacy forms of small ranges") {
  const std::vector<int> none;
  const std::vector<int> three = {1, 2, 3};
  const std::map<std::string, int> m = {{"a", 1}, {"b", 2}};
  EXPECT_EQ(Text(vorl::LogContainer(none)), "[]");
  EXPECT_EQ(Text(vorl::LogContainer(none, vorl::LogLegacyUpTo100())), "");
  EXPECT_EQ(Text(vorl::LogContainer(three)), "[1, 2, 3]");
  EXPECT_EQ(Text(vorl::LogContainer(three, vorl::LogLegacyUpTo100())), "1 2 3");
  EXPECT_EQ(Text(vorl::LogContainer(m, vorl::LogLegacyUpTo100())), "(a, 1) (b, 2)");
  EXPECT_EQ(Text(vorl::LogRange(three.begin() + 1, three.end(), vorl::LogShortUpTo100())),
            "[2, 3]");
}

TEST_CASE("the limit cuts the range and marks the cut") {
  std::vector<int> hundred(100);
  for (int i = 0; i < 100; ++i) hundred[i] = i;
  const std::string all = Text(vorl::LogContainer(hundred));
  EXPECT_EQ(all.find("..."), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 5), ", 99]");

  std::vector<int> more = hundred;
  more.push_back(100);
  const std::string cut = Text(vorl::LogContainer(more));
  EXPECT_EQ(cut.substr(0, 8), "[0, 1, 2");
  EXPECT_EQ(cut.substr(cut.size() - 12), "98, 99, ...]");
  const std::string legacy = Text(vorl::LogContainer(more, vorl::LogLegacyUpTo100()));
  EXPECT_EQ(legacy.substr(0, 5), "0 1 2");
  EXPECT_EQ(legacy.substr(legacy.size() - 9), "98 99 ...");

  EXPECT_EQ(Text(vorl::LogContainer(more, vorl::LogShortUpToN(0))), "[, ...]");
  EXPECT_EQ(Text(vorl::LogContainer(std::vector<int>(), vorl::LogShortUpToN(0))), "[]");
}

}  // namespace
