#include "crypto/conf/conf.h"

#include <string>
#include <vector>

#include "crypto/err/err.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

// A configuration loaded from text, with the outcome of the load.
struct Loaded {
  CONF* conf = NCONF_new(nullptr);
  int ok = 0;
  long error_line = -1;
  int reason = 0;          // of the first queued error
  std::string error_data;  // of the newest queued error

  explicit Loaded(const std::string& text) {
    ERR_clear_error();
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    ok = NCONF_load_bio(conf, bio, &error_line);
    BIO_free(bio);
    const char* file;
    int line;
    const char* data;
    int flags;
    const uint32_t first = ERR_peek_error();
    if (first != 0) {
      EXPECT_EQ(ERR_GET_LIB(first), ERR_LIB_CONF);
      reason = ERR_GET_REASON(first);
      ERR_peek_last_error_line_data(&file, &line, &data, &flags);
      error_data = data;
    }
    ERR_clear_error();
  }
  ~Loaded() { NCONF_free(conf); }

  std::string Get(const char* section, const char* name) const {
    const char* v = NCONF_get_string(conf, section, name);
    return v == nullptr ? "<none>" : v;
  }
};

TEST_CASE("values: sections, defaults, escapes, quotes, comments and references") {
  struct Case {
    const char* text;
    const char* section;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"a = 1\n[s]\nb = 2\n", "default", "a", "1"},
      {"a = 1\n[s]\nb = 2\n", "s", "b", "2"},
      {"a = 1\n[s]\nb = 2\n", "default", "b", "<none>"},
      {"a = 1\na = 2\n", "default", "a", "2"},
      {"a =   spaced out  \t\n", "default", "a", "spaced out"},
      {"a=x\r\n", "default", "a", "x"},
      {"a = x\\\ny\n", "default", "a", "xy"},
      {"a = x\\\\\ny = 1\n", "default", "a", "x\\"},
      {"a = x\\\\\ny = 1\n", "default", "y", "1"},
      {"# a comment\na = 1 # trailing\n", "default", "a", "1"},
      {"  # indented comment\na = 1\n", "default", "a", "1"},
      {"a = '1 # 2'\n", "default", "a", "1 # 2"},
      {"a = 1 \\# 2\n", "default", "a", "1 # 2"},
      {"a = \"say \\\"hi\\\"\"\n", "default", "a", "say \"hi\""},
      {"a = `back`tick\n", "default", "a", "backtick"},
      {"a = tab\\there\\nnew\\rcr\\bbs\\q\n", "default", "a", "tab\there\nnew\rcr\bbsq"},
      {"a = 1\nb = $a-x\n", "default", "b", "1-x"},
      {"a = 1\nb = ${a}x\n", "default", "b", "1x"},
      {"a = 1\nb = $(a)x\n", "default", "b", "1x"},
      {"a = 1\nb = '$a'\n", "default", "b", "$a"},
      {"a = 1\nb = \\$a\n", "default", "b", "$a"},
      {"s::k = v\nk = here\n", "s", "k", "v"},
      {"s::k = v\nk = here\n", "default", "k", "here"},
      {"s::k = v\n[t]\nr = $s::k and ${s::k}\n", "t", "r", "v and v"},
      {"a = 1\n[t]\na = 2\nb = $a $default::a\n", "t", "b", "2 1"},
      {"[ a b ]\nk = v\n", "a b", "k", "v"},
      {"[sec] anything after\nk = v\n", "sec", "k", "v"},
      {"[\\$a]\nk = v\n", "$a", "k", "v"},  // no reference in a header
      {"= 3\n", "default", "", "3"},
      {"we.ird-na_me! = v\n", "default", "we.ird-na_me!", "v"},
      {"na\\ me = v\n", "default", "na\\ me", "v"},
      {"a =\n", "default", "a", ""},
      {"a = x\\", "default", "a", "x"},
      {"a = 1", "default", "a", "1"},
  };
  for (const Case& c : cases) {
    const std::string text = c.text, section = c.section, name = c.name;
    CAPTURE(text);
    CAPTURE(section);
    CAPTURE(name);
    Loaded loaded(c.text);
    REQUIRE(loaded.ok);
    EXPECT_EQ(loaded.Get(c.section, c.name), c.value);
  }
}

TEST_CASE("a later definition wins and takes the end of the section's list") {
  Loaded loaded("a = 1\nb = 2\na = 3\n");
  REQUIRE(loaded.ok);
  const stack_st_CONF_VALUE* list = NCONF_get_section(loaded.conf, "default");
  REQUIRE(list != nullptr);
  REQUIRE_EQ(sk_CONF_VALUE_num(list), 2u);
  EXPECT_EQ(std::string(sk_CONF_VALUE_value(list, 0)->name), "b");
  EXPECT_EQ(std::string(sk_CONF_VALUE_value(list, 1)->name), "a");
  EXPECT_EQ(std::string(sk_CONF_VALUE_value(list, 1)->value), "3");
  EXPECT_EQ(std::string(sk_CONF_VALUE_value(list, 1)->section), "default");
  EXPECT_EQ(NCONF_get_section(loaded.conf, "missing"), nullptr);
  EXPECT_EQ(NCONF_get_string(loaded.conf, nullptr, "a"), nullptr);
}

TEST_CASE("load errors carry their reason and line number") {
  struct Case {
    const char* text;
    int reason;
    long line;
  };
  const Case cases[] = {
      {"a = 1\n\ntwo words\n", CONF_R_MISSING_EQUAL_SIGN, 3},
      {"[ sec\n", CONF_R_MISSING_CLOSE_SQUARE_BRACKET, 1},
      {"[sec x\n", CONF_R_MISSING_CLOSE_SQUARE_BRACKET, 1},
      {"a = 1\nb = ${a\n", CONF_R_NO_CLOSE_BRACE, 2},
      {"a = 1\nb = $(a}\n", CONF_R_NO_CLOSE_BRACE, 2},
      {"b = $nothing\n", CONF_R_VARIABLE_HAS_NO_VALUE, 1},
      {"b = $\n", CONF_R_VARIABLE_HAS_NO_VALUE, 1},
      {"a = 1\n[$a]\n", CONF_R_MISSING_CLOSE_SQUARE_BRACKET, 2},
      {"x = 1\ny = 2 \\\n z w\nbad\n", CONF_R_MISSING_EQUAL_SIGN, 4},
      {"a = 1\nnext = $a \\\nis ${\n", CONF_R_NO_CLOSE_BRACE, 3},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    CAPTURE(text);
    Loaded loaded(c.text);
    EXPECT_EQ(loaded.ok, 0);
    EXPECT_EQ(loaded.reason, c.reason);
    EXPECT_EQ(loaded.error_line, c.line);
    EXPECT_EQ(loaded.error_data, "line " + std::to_string(c.line));
  }
  // What came before the failing line stays.
  Loaded loaded("a = 1\n[s]\nb = 2\nbad line\nc = 3\n");
  EXPECT_EQ(loaded.ok, 0);
  EXPECT_EQ(loaded.Get("default", "a"), "1");
  EXPECT_EQ(loaded.Get("s", "b"), "2");
  EXPECT_EQ(loaded.Get("s", "c"), "<none>");
}

TEST_CASE("long lines are read in pieces and loaded whole") {
  const std::string value(2000, 'v');
  Loaded loaded("k = " + value + "\nnext = 1\n");
  REQUIRE(loaded.ok);
  EXPECT_EQ(loaded.Get("default", "k"), value);
  EXPECT_EQ(loaded.Get("default", "next"), "1");

  // A long line continued by a backslash, then a failure on the line
  // after: the count is of physical lines.
  Loaded continued("k = " + value + "\\\n" + value + "\nbad\n");
  EXPECT_EQ(continued.ok, 0);
  EXPECT_EQ(continued.error_line, 3);
  EXPECT_EQ(continued.Get("default", "k"), value + value);
}

TEST_CASE("references cannot grow a value beyond 64 KiB") {
  std::string text = "a = " + std::string(1000, 'x') + "\nb = ";
  for (int i = 0; i < 60; i++) text += "$a";
  text += "\nc = ";
  for (int i = 0; i < 70; i++) text += "$a";
  text += "\n";
  Loaded loaded(text);
  EXPECT_EQ(loaded.ok, 0);
  EXPECT_EQ(loaded.reason, ERR_R_OVERFLOW);
  EXPECT_EQ(loaded.error_line, 3);
  EXPECT_EQ(loaded.Get("default", "b").size(), 60000u);
}

TEST_CASE("NCONF_load reads a file; a missing one queues a system-library error") {
  testing::TempDir dir;
  testing::WriteFileOrDie(dir.File("conf"), "[main]\nkey = value\n");
  CONF* conf = NCONF_new(nullptr);
  long line = -1;
  REQUIRE(NCONF_load(conf, dir.File("conf").c_str(), &line));
  EXPECT_EQ(std::string(NCONF_get_string(conf, "main", "key")), "value");
  ERR_clear_error();
  EXPECT_EQ(NCONF_load(conf, dir.File("missing").c_str(), &line), 0);
  const uint32_t last = ERR_peek_last_error();
  EXPECT_EQ(ERR_GET_LIB(last), ERR_LIB_CONF);
  EXPECT_EQ(ERR_GET_REASON(last), ERR_R_SYS_LIB);
  ERR_clear_error();
  NCONF_free(conf);
  NCONF_free(nullptr);
  int method;
  EXPECT_EQ(NCONF_new(&method), nullptr);
}

TEST_CASE("NCONF_new_section replaces a section of the same name") {
  CONF* conf = NCONF_new(nullptr);
  CONF_VALUE* first = NCONF_new_section(conf, "s");
  REQUIRE(first != nullptr);
  EXPECT_EQ(first->name, nullptr);
  CONF_VALUE* second = NCONF_new_section(conf, "s");
  REQUIRE(second != nullptr);
  EXPECT_EQ(NCONF_get_section(conf, "s"), reinterpret_cast<stack_st_CONF_VALUE*>(second->value));
  NCONF_free(conf);
}

struct Element {
  bool null;
  std::string text;
  bool operator==(const Element& o) const { return null == o.null && text == o.text; }
};

int Collect(const char* elem, int len, void* arg) {
  auto* out = static_cast<std::vector<Element>*>(arg);
  out->push_back(elem == nullptr ? Element{true, ""} : Element{false, std::string(elem, len)});
  return out->size() < 10 ? 1 : 0;
}

TEST_CASE("CONF_parse_list splits, trims and reports empty elements as null") {
  struct Case {
    const char* list;
    bool trim;
    std::vector<Element> elements;
  };
  const Case cases[] = {
      {"a, ,b", true, {{false, "a"}, {true, ""}, {false, "b"}}},
      {"", true, {{true, ""}}},
      {"a, ,b", false, {{false, "a"}, {false, " "}, {false, "b"}}},
      {" x y ,z ", true, {{false, "x y"}, {false, "z"}}},
      {"a,", true, {{false, "a"}, {true, ""}}},
      {",", false, {{true, ""}, {true, ""}}},
  };
  for (const Case& c : cases) {
    const std::string list = c.list;
    CAPTURE(list);
    CAPTURE(c.trim);
    std::vector<Element> got;
    EXPECT_EQ(CONF_parse_list(c.list, ',', c.trim, Collect, &got), 1);
    EXPECT(got == c.elements);
  }
  std::vector<Element> got;
  EXPECT_EQ(CONF_parse_list("1,2,3,4,5,6,7,8,9,10,11,12", ',', 1, Collect, &got), 0);
  EXPECT_EQ(got.size(), 10u);
  ERR_clear_error();
  EXPECT_EQ(CONF_parse_list(nullptr, ',', 1, Collect, &got), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), CONF_R_LIST_CANNOT_BE_NULL);
}

}  // namespace
