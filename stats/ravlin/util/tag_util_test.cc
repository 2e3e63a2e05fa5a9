#include "stats/ravlin/util/tag_util.h"

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "base/arena.h"
#include "stats/ravlin/util/tag_text_test_util.h"
#include "strings/strcat.h"
#include "testing/fresh_process.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/vorl/stl_util.h"
#include "vosk/voskletlib/vosklet_info.h"

namespace stats_ravlin {
namespace util {
namespace {

using testing::T;

struct Pair {
  const char* key;
  const char* value;
};

TEST_CASE("splitting tag strings: pairs, verdicts and what a malformed string leaves behind") {
  struct Row {
    const char* tags;
    bool ok;
    std::vector<std::pair<std::string, std::string>> pairs;
  } rows[] = {
      {"", true, {}},
      {"[02]k[03]", true, {{"k", ""}}},
      {"[02]a[03]1[02]b[03]2", true, {{"a", "1"}, {"b", "2"}}},
      {"[02][03]", true, {{"", ""}}},
      {"[02]a[02]b[03]v", true, {{T("a[02]b"), "v"}}},
      {"k[03]v", false, {}},
      {"[02]kv", false, {}},
      {"[02]k[03]v[02]", false, {{"k", "v"}}},
      {"[02]k[03]v[03]w", false, {{"k", T("v[03]w")}}},
      {"[02]a[03]1[02]b", false, {{"a", "1"}}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.tags);
    const std::string tags = T(row.tags);
    std::vector<StringPiece> keys, values;
    EXPECT_EQ(SplitTrackingTags(tags, &keys, &values), row.ok);
    std::vector<std::string> key_copies, value_copies;
    EXPECT_EQ(SplitTrackingTags(tags, &key_copies, &value_copies), row.ok);
    int64 counted = 0;
    std::vector<StringPiece, STLCountingAllocator<StringPiece>> counted_keys(
        (STLCountingAllocator<StringPiece>(&counted)));
    std::vector<StringPiece, STLCountingAllocator<StringPiece>> counted_values(
        (STLCountingAllocator<StringPiece>(&counted)));
    EXPECT_EQ(SplitTrackingTags(tags, &counted_keys, &counted_values), row.ok);
    REQUIRE_EQ(keys.size(), row.pairs.size());
    REQUIRE_EQ(key_copies.size(), row.pairs.size());
    REQUIRE_EQ(counted_keys.size(), row.pairs.size());
    for (size_t i = 0; i < row.pairs.size(); ++i) {
      EXPECT_EQ(keys[i], row.pairs[i].first);
      EXPECT_EQ(values[i], row.pairs[i].second);
      EXPECT_EQ(key_copies[i], row.pairs[i].first);
      EXPECT_EQ(value_copies[i], row.pairs[i].second);
      EXPECT_EQ(counted_values[i], row.pairs[i].second);
      // Views point into the input.
      EXPECT(keys[i].data() >= tags.data());
    }
    if (!row.pairs.empty()) EXPECT_GT(counted, 0);
  }
}

TEST_CASE("splitting into vectors of different sizes appends nothing and warns") {
  if (!::testing::RunningInFreshProcess(
          "splitting into vectors of different sizes appends nothing and warns")) {
    return;
  }
  std::vector<StringPiece> keys = {"x"}, values;
  ::testing::LogLines log;
  EXPECT_FALSE(SplitTrackingTags(T("[02]a[03]1"), &keys, &values));
  EXPECT_EQ(keys.size(), 1u);
  EXPECT(values.empty());
  std::vector<std::string> key_copies = {"x"}, value_copies;
  EXPECT_FALSE(SplitTrackingTags(T("[02]a[03]1"), &key_copies, &value_copies));
  EXPECT_EQ(log.Count("Ravlin Util: services->size() != tags->size()."), 2);
}

TEST_CASE("each tag-string warning is logged at most 10 times per site") {
  // A new process: the counts of the sites start at 0.
  if (!::testing::RunningInFreshProcess(
          "each tag-string warning is logged at most 10 times per site")) {
    return;
  }
  ::testing::LogLines log;
  for (int i = 0; i < 15; ++i) {
    std::vector<StringPiece> keys, values;
    SplitTrackingTags(T("[02]bad"), &keys, &values);
    std::vector<std::string> key_copies, value_copies;
    SplitTrackingTags(T("[02]bad"), &key_copies, &value_copies);
  }
  // The view splitter warns from its site; the copying one from the same
  // split and once more from its own.
  EXPECT_EQ(log.Count(T("Ravlin Util: Malformed tracking_tag: [02]bad")), 20);
}

TEST_CASE("FindTagByKey finds whole keys from a start position") {
  struct Row {
    uint64 start;
    const char* tags;
    const char* key;
    uint64 position;
    const char* value;
  } rows[] = {
      {0, "[02]abc[03]1[02]ab[03]2", "ab", 7, "2"},
      {0, "[02]abc[03]1[02]ab[03]2", "abc", 1, "1"},
      {2, "[02]abc[03]1[02]abc[03]2", "abc", 7, "2"},
      {0, "[02]k[03]", "k", 1, ""},
      {0, "[02]k[03]v", "v", StringPiece::npos, ""},
      {0, "[02]ab[03]v", "abc", StringPiece::npos, ""},
      {8, "[02]abc[03]1[02]ab[03]2", "ab", StringPiece::npos, ""},
      {100, "[02]ab[03]2", "ab", StringPiece::npos, ""},
      {0, "", "", StringPiece::npos, ""},
      {0, "[02][03]x", "", 1, "x"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.tags);
    CAPTURE(row.key);
    CAPTURE(row.start);
    const std::string tags = T(row.tags);  // the value views it
    StringPiece value = "unset";
    EXPECT_EQ(FindTagByKey(row.start, tags, row.key, &value), row.position);
    EXPECT_EQ(FindTagByService(row.start, tags, row.key, &value), row.position);
    if (row.position != StringPiece::npos) EXPECT_EQ(value, row.value);
  }
}

TEST_CASE("IsDuplicateTag looks at every tag of the key") {
  const std::string tags = T("[02]k[03]1[02]kk[03]2[02]k[03]2");
  EXPECT(IsDuplicateTag("k", "1", tags));
  EXPECT(IsDuplicateTag("k", "2", tags));
  EXPECT_FALSE(IsDuplicateTag("k", "3", tags));
  EXPECT(IsDuplicateTag("kk", "2", tags));
  EXPECT_FALSE(IsDuplicateTag("kk", "1", tags));
  EXPECT_FALSE(IsDuplicateTag("x", "1", tags));
}

TEST_CASE("AppendTags and JoinTrackingTags skip empty keys and refuse unequal slices") {
  std::string tags = T("[02]z[03]0");
  ::testing::LogLines log;
  const std::vector<StringPiece> two = {"a", "b"};
  const std::vector<StringPiece> three = {"1", "2", "3"};
  AppendTags(two, three, &tags);
  EXPECT_EQ(tags, T("[02]z[03]0"));
  EXPECT_EQ(log.Count("Ravlin Util: services->size() != tags->size()."), 1);
  AppendTags({"a", "", "b"}, three, &tags);
  EXPECT_EQ(tags, T("[02]z[03]0[02]a[03]1[02]b[03]3"));
  EXPECT_EQ(JoinTrackingTags(two, three), "");
  EXPECT_EQ(JoinTrackingTags({"a", "", "b"}, three), T("[02]a[03]1[02]b[03]3"));
  const std::vector<std::pair<std::string, std::string>> strings = {{"a", "1"}, {"", "x"}, {"b", ""}};
  EXPECT_EQ(JoinTrackingTags(strings), T("[02]a[03]1[02]b[03]"));
  const std::vector<std::pair<StringPiece, StringPiece>> pieces = {{"", "x"}, {"c", "3"}};
  EXPECT_EQ(JoinTrackingTags(pieces), T("[02]c[03]3"));
  std::string added;
  AddTrackingTag("", "v", &added);
  AddTrackingTag("k", "w", &added);
  EXPECT_EQ(added, T("[02][03]v[02]k[03]w"));
}

TEST_CASE("RemoveTagsForService removes every tag of the key and leaves malformed strings alone") {
  struct Row {
    const char* service;
    const char* tags;
    bool removed;
    const char* after;
  } rows[] = {
      {"s", "[02]s[03]1[02]t[03]2[02]s[03]3", true, "[02]t[03]2"},
      {"s", "[02]t[03]s", false, "[02]t[03]s"},
      {"s", "[02]t[03]1", false, "[02]t[03]1"},
      {"s", "[02]s[03]1", true, ""},
      {"s", "[02][03]x[02]s[03]1", true, ""},
      // Its tail would be lost: left as it is.
      {"s", "[02]s[03]1[02]t[03]2[02]u", false, "[02]s[03]1[02]t[03]2[02]u"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.tags);
    std::string tags = T(row.tags);
    EXPECT_EQ(RemoveTagsForService(row.service, &tags), row.removed);
    EXPECT_EQ(tags, T(row.after));
  }
}

TEST_CASE("SortTags orders by key, keeps a leading cid first and equal keys in order") {
  struct Row {
    const char* tags;
    const char* sorted;
  } rows[] = {
      {"[02]cid[03]x[02]z[03]1[02]a[03]2", "[02]cid[03]x[02]a[03]2[02]z[03]1"},
      {"[02]z[03]1[02]cid[03]x[02]a[03]2", "[02]a[03]2[02]cid[03]x[02]z[03]1"},
      {"[02]b[03]2[02]a[03]1[02]b[03]1", "[02]a[03]1[02]b[03]2[02]b[03]1"},
      {"[02]ab[03]1[02]a[03]2", "[02]a[03]2[02]ab[03]1"},
      {"[02]b[03]1[02][03]e", "[02][03]e[02]b[03]1"},
      {"[02]k[03]v", "[02]k[03]v"},
      {"[02]cid[03]x", "[02]cid[03]x"},
      {"", ""},
      {"[02]k[03]v[02]", ""},
      {"[02]Z[03]1[02]a[03]2[02]_[03]3", "[02]Z[03]1[02]_[03]3[02]a[03]2"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.tags);
    EXPECT_EQ(SortTags(T(row.tags)), T(row.sorted));
  }
}

TEST_CASE("legality of keys, values and tag sets") {
  struct Row {
    const char* text;
    bool key;
    bool value;
  } rows[] = {
      {"", true, true},
      {"abcXYZ019+*_", true, true},
      {"a.b", false, true},
      {"a b", false, true},
      {"[7f]", false, false},
      {"[80]", false, false},
      {"~", false, true},
      {"[1f]", false, false},
      {"[02]", false, false},
      // Long enough for the sixteen-byte checks, with the odd byte at
      // every place of the last chunk.
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+*_", true, true},
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ-LMNOPQRSTUVWXYZ0123456789+*_", false, true},
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+*[ff]", false, false},
      {"[ff]bcdefghijklmnopqrstuvwxyz", false, false},
      {"abcdefghijklmnop@", false, true},
      {"abcdefghijklmnop`", false, true},
      {"abcdefghijklmnop[", false, true},
      {"abcdefghijklmnop{", false, true},
      {"abcdefghijklmnop/", false, true},
      {"abcdefghijklmnop:", false, true},
      {"abcdefghijklmnop)", false, true},
      {"abcdefghijklmnop,", false, true},
      {"abcdefghijklmnop[09]", false, false},
      {"abcdefghijklmnop[7f]", false, false},
  };
  for (const Row& row : rows) {
    CAPTURE(row.text);
    EXPECT_EQ(TagKeyIsLegal(T(row.text)), row.key);
    EXPECT_EQ(TagValueIsLegal(T(row.text)), row.value);
  }
  // Every byte value against the character rules.
  for (int c = 0; c < 256; ++c) {
    CAPTURE(c);
    const bool key = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '+' || c == '*' || c == '_';
    const bool value = c >= 0x20 && c <= 0x7E;
    for (int length : {1, 16, 33}) {
      std::string text(length, 'a');
      text[length / 2] = static_cast<char>(c);
      EXPECT_EQ(TagKeyIsLegal(text), key);
      EXPECT_EQ(TagValueIsLegal(text), value);
    }
  }

  struct SetRow {
    const char* tags;
    bool legal;
  } sets[] = {
      {"", true},           {"[02][03]", true},         {"[02]k[03]v", true},
      {"[02]k", false},     {"[02]k[03]v[02]", false},  {"[02]k[03]v[7f]", false},
      {"k[03]v", false},    {"[02]k[03]v[03]", false},  {"[02]a.b[03]v", false},
      {"[02]a[03]1[02]b[03]", true},                    {"[02]a[02]b[03]v", false},
  };
  for (const SetRow& row : sets) {
    CAPTURE(row.tags);
    EXPECT_EQ(TagSetIsLegal(T(row.tags)), row.legal);
  }
}

TEST_CASE("one-pass scans find the first delimiter and judge the bytes before it") {
  // Against a byte-by-byte reading, for every length up to 100 (sixteen-
  // and thirty-two-byte steps and their tails), every delimiter position
  // and an odd byte before, at or after it.
  for (bool key : {true, false}) {
    const char delimiter = key ? '\x03' : '\x02';
    const char odd = key ? '.' : '\x7f';
    for (int length = 0; length <= 100; ++length) {
      for (int stop = 0; stop <= length; ++stop) {
        for (int bad = -1; bad < length; bad += (length > 20 ? 7 : 1)) {
          std::string text(length, 'a');
          for (int i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
          if (bad >= 0) text[bad] = odd;
          if (stop < length) text[stop] = delimiter;
          // The reference: the first delimiter, and the bytes before it.
          const size_t first = text.find(delimiter);
          const size_t expected_stop = first == std::string::npos ? text.size() : first;
          const std::string before = text.substr(0, expected_stop);
          const bool expected_legal = key ? TagKeyIsLegal(before) : TagValueIsLegal(before);
          const char* begin = text.data();
          const internal::TagScan scan = key ? internal::ScanKey(begin, begin + text.size())
                                             : internal::ScanValue(begin, begin + text.size());
          if (scan.stop - begin != static_cast<ptrdiff_t>(expected_stop) ||
              scan.legal != expected_legal) {
            CAPTURE(key);
            CAPTURE(length);
            CAPTURE(stop);
            CAPTURE(bad);
            EXPECT_EQ(scan.stop - begin, static_cast<ptrdiff_t>(expected_stop));
            EXPECT_EQ(scan.legal, expected_legal);
          }
        }
      }
    }
  }
}

TEST_CASE("MakeTagSetLegal repairs any string into a legal set of its length or one less") {
  struct Row {
    const char* tags;
    const char* legal;
  } rows[] = {
      {"abc", "[02]b[03]"},
      {"[02]ab", "[02]a[03]"},
      {"[02]", ""},
      {"", ""},
      {"[02]k[03]v[02]", "[02]k[03]v"},
      {"[02]k-y[03]v[01]", "[02]k_y[03]v_"},
      {"[02]k[03]v[03]w", "[02]k[03]v_w"},
      {"[02]a[02]b[03]v", "[02]a_b[03]v"},
      {"[02]k[03]v[02][02]", "[02]k[03]v[02][03]"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.tags);
    std::string tags = T(row.tags);
    MakeTagSetLegal(&tags);
    EXPECT_EQ(tags, T(row.legal));
    EXPECT(TagSetIsLegal(tags));
  }
  // Random strings over the delimiters and a few other bytes.
  srand(7);
  const char alphabet[] = {'\x02', '\x03', 'a', '.', '\x7f', ' '};
  for (int i = 0; i < 2000; ++i) {
    std::string tags;
    for (int n = rand() % 12; n > 0; --n) tags.push_back(alphabet[rand() % 6]);
    const size_t length = tags.size();
    MakeTagSetLegal(&tags);
    CAPTURE(tags);
    EXPECT(TagSetIsLegal(tags));
    EXPECT((tags.size() == length || tags.size() + 1 == length));
  }
}

TEST_CASE("the key and value sanitisers replace illegal bytes in place or while copying") {
  std::string key = "a.b c";
  MakeTagKeyLegal(&key);
  EXPECT_EQ(key, "a_b_c");
  std::string value = T("a.b c[09]");
  MakeTagValueLegal(&value);
  EXPECT_EQ(value, "a.b c_");

  UnsafeArena arena(256);
  ArenaString arena_key("x-y", ArenaAllocator<char, UnsafeArena>(&arena));
  MakeTagKeyLegal(&arena_key);
  EXPECT_EQ(StringPiece(arena_key.data(), arena_key.size()), "x_y");
  ArenaString arena_value(T("x[7f]"), ArenaAllocator<char, UnsafeArena>(&arena));
  MakeTagValueLegal(&arena_value);
  EXPECT_EQ(StringPiece(arena_value.data(), arena_value.size()), "x_");

  char buffer[] = "k:v";
  MakeTagKeyLegal(buffer, 3);
  EXPECT_EQ(std::string(buffer), "k_v");
  char value_buffer[] = "\x01z";
  MakeTagValueLegal(value_buffer, 2);
  EXPECT_EQ(std::string(value_buffer), "_z");
  char out[4] = {};
  CopyAndMakeTagKeyLegal(out, "a/b", 3);
  EXPECT_EQ(std::string(out), "a_b");
  CopyAndMakeTagValueLegal(out, "\x80yz", 3);
  EXPECT_EQ(std::string(out), "_yz");
}

// Sets the task environment for a scope and makes VoskletInfo read it.
class TaskEnvironment {
 public:
  TaskEnvironment(const char* handle, const char* cell) {
    Set("VOSK_TASK_HANDLE", handle);
    Set("VOSK_CELL", cell);
    vosk::VoskletInfo::ResetCache();
  }
  ~TaskEnvironment() {
    unsetenv("VOSK_TASK_HANDLE");
    unsetenv("VOSK_CELL");
    vosk::VoskletInfo::ResetCache();
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
};

TEST_CASE("GetJobID is unknown outside a task, else the cell and 11 URL-safe Base64 characters") {
  {
    TaskEnvironment none(nullptr, nullptr);
    EXPECT_EQ(GetJobID(), "unknown");
  }
  std::string web, web_again, other_job;
  {
    TaskEnvironment task("3.web.u1.77", "ab");
    web = GetJobID();
  }
  {
    TaskEnvironment task("4.web.u1.78", "ab");
    web_again = GetJobID();
  }
  {
    TaskEnvironment task("3.db.u1.77", "ab");
    other_job = GetJobID();
  }
  REQUIRE_EQ(web.size(), 13u);
  EXPECT_EQ(web.substr(0, 2), "ab");
  for (char c : web.substr(2)) {
    CAPTURE(c);
    EXPECT(((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_'));
  }
  // The user and job alone decide it.
  EXPECT_EQ(web_again, web);
  EXPECT_NE(other_job, web);
}

}  // namespace
}  // namespace util
}  // namespace stats_ravlin
