#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"
#include "webutil/url/url.h"

namespace {

std::string S(const char* s) { return s == nullptr ? std::string("(null)") : std::string(s); }

// The pairs of a view as "name=value" items, "(null)" for a null value.
std::string Pairs(const URL::QueryComponentVector& view) {
  std::string out;
  for (const auto& pair : view) {
    if (!out.empty()) out += " ";
    out += "(" + S(pair.first) + "," + S(pair.second) + ")";
  }
  return out;
}

URL WithQuery(const std::string& query, bool keep_empty = false) {
  UrlOptions options;
  options.keep_empty_raw_query_components = keep_empty;
  return URL("http://h/p?" + query, &options);
}

TEST_CASE("getters find values by exact name in the decoded view") {
  URL url = WithQuery("a=1&b=2&a=3&ab=4");
  EXPECT(S(url.GetQueryComponent("a")) == "1");
  EXPECT(S(url.GetNthQueryComponent("a", 1)) == "3");
  EXPECT(S(url.GetNthQueryComponent("a", -5)) == "1");
  EXPECT(S(url.GetNthQueryComponent("a", 2)) == "(null)");
  EXPECT(S(url.GetLastQueryComponent("a")) == "3");
  EXPECT(url.GetOccurrencesOfQueryComponent("a") == 2);
  EXPECT(url.GetOccurrencesOfQueryComponent("A") == 0);
  EXPECT(S(url.GetQueryComponentDefault("zz", "d")) == "d");
  URL none("http://h/");
  EXPECT(none.GetQueryComponent("a") == nullptr);
  EXPECT(none.GetIntQueryComponentDefault("a", 7) == 7);
  EXPECT(none.QueryComponents()->empty());
}

TEST_CASE("the views split, decode and keep empty pairs as asked") {
  struct Case {
    std::string query;
    bool raw;
    bool keep_empty;
    std::string want;
  };
  const Case cases[] = {
      {"a&b=", false, false, "(a,) (b,)"},
      {"a&b=", true, true, "(a,(null)) (b,)"},
      {"a&&b", false, false, "(a,) (b,)"},
      {"a&&b", true, true, "(a,(null)) (,(null)) (b,(null))"},
      {"x=a+b%20c%2", false, false, "(x,a b c%2)"},
      {"x=a+b%20c", true, false, "(x,a+b%20c)"},
      {"x=a=b", false, false, "(x,a=b)"},
      {"", true, true, "(,(null))"},
      {"", true, false, ""},
      {"=v&n", false, false, "(,v) (n,)"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.query);
    CAPTURE(c.raw);
    URL url = WithQuery(c.query, c.keep_empty);
    EXPECT(Pairs(c.raw ? *url.RawQueryComponents() : *url.QueryComponents()) == c.want);
  }
}

TEST_CASE("typed getters parse the whole value or give the default") {
  URL url = WithQuery(
      "n=12abc&big=99999999999&neg=-99999999999&i=-42&h=0x1f&o=017&f=1.5&d=2.25&off=off&on=on"
      "&yes=YES&zero=0&e=&sp=%2012&l=9223372036854775807");
  EXPECT(url.GetIntQueryComponentDefault("n", 7) == 7);
  EXPECT(url.GetIntQueryComponentDefault("big", 7) == 2147483647);
  EXPECT(url.GetIntQueryComponentDefault("neg", 7) == -2147483647 - 1);
  EXPECT(url.GetIntQueryComponentDefault("i", 7) == -42);
  EXPECT(url.GetIntQueryComponentDefault("e", 7) == 7);
  EXPECT(url.GetIntQueryComponentDefault("sp", 7) == 12);
  EXPECT(url.GetInt64QueryComponentDefault("l", 0) == 9223372036854775807LL);
  EXPECT(url.GetInt64QueryComponentDefault("big", 0) == 99999999999LL);
  EXPECT(url.GetUint64QueryComponentDefault("h", 0) == 31u);
  EXPECT(url.GetUint64QueryComponentDefault("o", 0) == 15u);
  EXPECT(url.GetFloatQueryComponentDefault("f", 0) == 1.5f);
  EXPECT(url.GetDoubleQueryComponentDefault("d", 0) == 2.25);
  EXPECT(url.GetDoubleQueryComponentDefault("n", 3.5) == 3.5);
  EXPECT(url.GetBoolQueryComponentDefault("off", true));
  EXPECT_FALSE(url.GetBoolQueryComponentDefault("off", false));
  EXPECT(url.GetBoolQueryComponentDefault("on", false));
  EXPECT(url.GetBoolQueryComponentDefault("yes", false));
  EXPECT_FALSE(url.GetBoolQueryComponentDefault("zero", true));
  EXPECT(url.GetBoolQueryComponentDefault("e", true));
  EXPECT(url.GetIntRawQueryComponentDefault("sp", 7) == 7);
}

TEST_CASE("float and double values parse in the C locale whatever the process locale") {
  const testing::ChildResult result = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    URL url = WithQuery("f=1.5&d=2.25&c=1,5");
    const bool good = url.GetFloatQueryComponentDefault("f", 0) == 1.5f &&
                      url.GetDoubleQueryComponentDefault("d", 0) == 2.25 &&
                      url.GetDoubleQueryComponentDefault("c", 9) == 9;
    _exit(good ? 0 : 1);
  });
  EXPECT(result.exited);
  EXPECT(result.exit_code == 0);
}

TEST_CASE("meta pairs expand in place of themselves, repeatedly") {
  URL url = WithQuery("a=1&meta=b%3D2%26c%3D3&z=9");
  url.QueryComponentsHandleMeta();
  EXPECT(Pairs(*url.QueryComponents()) == "(a,1) (b,2) (c,3) (z,9)");
  URL nested = WithQuery("meta=meta%3Dx%253Dy&meta=");
  nested.QueryComponentsHandleMeta();
  EXPECT(Pairs(*nested.QueryComponents()) == "(x,y) (meta,)");
  URL plain = WithQuery("a=1");
  plain.QueryComponentsHandleMeta();
  EXPECT(Pairs(*plain.QueryComponents()) == "(a,1)");
}

TEST_CASE("edits rewrite the query from the raw view") {
  struct Case {
    std::string query;
    void (*edit)(URL*);
    std::string want;
  };
  const Case cases[] = {
      {"a=1&b=2", [](URL* u) { u->SetQueryComponent("b", "3"); }, "a=1&b=3"},
      {"a=1", [](URL* u) { u->SetNthQueryComponent("b", 5, "x"); }, "a=1&b=x"},
      {"a=1&a=2", [](URL* u) { u->SetNthQueryComponent("a", 1, "x"); }, "a=1&a=x"},
      {"a=1&a=2", [](URL* u) { u->SetNthQueryComponent("a", -1, "x"); }, "a=1&a=2&a=x"},
      {"a=1&a=2", [](URL* u) { EXPECT(u->DeleteAllQueryComponents("a") == 2); }, ""},
      {"a=1&b=2&a=3", [](URL* u) { EXPECT(u->DeleteNthQueryComponent("a", 1)); }, "a=1&b=2"},
      {"a=1", [](URL* u) { EXPECT_FALSE(u->DeleteQueryComponent("b")); }, "a=1"},
      {"a=1", [](URL* u) { u->AddQueryComponentEscaped("q", "a b&c"); }, "a=1&q=a+b%26c"},
      {"x=a+b%20c&&y", [](URL* u) { u->AddIntQueryComponent("n", -5); },
       "x=a+b%20c&y=&n=-5"},
      {"", [](URL* u) { u->SetInt64QueryComponent("n", -9000000000LL); }, "n=-9000000000"},
      {"", [](URL* u) { u->SetUint64QueryComponent("n", 18446744073709551615ULL); },
       "n=18446744073709551615"},
      {"a=1", [](URL* u) { u->SetIntQueryComponent("a", 2); }, "a=2"},
      {"a=1", [](URL* u) { u->SetQueryComponentEscaped("a", "<>"); }, "a=%3C%3E"},
      {"a=1", [](URL* u) { u->SetNthQueryComponentEscaped("a", 0, "x y"); }, "a=x+y"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.query);
    URL url = WithQuery(c.query);
    url.QueryComponents();  // a stale decoded view must not survive the edit
    c.edit(&url);
    EXPECT(S(url.query()) == c.want);
    URL reparsed = WithQuery(c.want);
    EXPECT(Pairs(*url.QueryComponents()) == Pairs(*reparsed.QueryComponents()));
  }
}

TEST_CASE("raw view with keep_empty_raw_query_components reassembles byte for byte") {
  URL url = WithQuery("a&b=", true);
  EXPECT(Pairs(*url.RawQueryComponents()) == "(a,(null)) (b,)");
  url.ReassembleFromRawQueryComponents(url.RawQueryComponents());
  EXPECT(S(url.query()) == "a&b=");
  URL::QueryComponentVector none;
  url.ReassembleFromRawQueryComponents(&none);
  EXPECT(S(url.query()) == "");
}

TEST_CASE("set_query drops the views") {
  URL url = WithQuery("a=1");
  EXPECT(S(url.GetQueryComponent("a")) == "1");
  url.set_query("a=2");
  EXPECT(S(url.GetQueryComponent("a")) == "2");
  url.Parse("http://h/?a=3", "");
  EXPECT(S(url.GetQueryComponent("a")) == "3");
}

TEST_CASE("the general splitter takes any separators") {
  char buf[16];
  URL::QueryComponentVector out;
  URL::QueryComponents(buf, 6, "a;b:c", &out, ';', ':', false, false);
  EXPECT(Pairs(out) == "(a,) (b,c)");
  out.clear();
  char text[] = "x=a+%41&y";
  URL::QueryComponents(text, sizeof(text), text, &out, '&', '\0', true, true);
  EXPECT(Pairs(out) == "(x=a A,) (y,)");
}

TEST_CASE("const getters on one URL from several threads agree") {
  URL url = WithQuery("a=1&b=two&c=3&meta=d%3D4");
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&url, &ok, t]() {
      for (int i = 0; i < 200; ++i) {
        const bool good = url.GetIntQueryComponentDefault("a", 0) == 1 &&
                          S(url.GetQueryComponent("b")) == "two" &&
                          url.GetOccurrencesOfRawQueryComponent("c") == 1 &&
                          S(url.GetNthRawQueryComponent("meta", 0)) == "d%3D4";
        ok[static_cast<size_t>(t)] += good ? 1 : 0;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int n : ok) EXPECT(n == 200);
}

}  // namespace
