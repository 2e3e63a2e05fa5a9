#include "stats/ravlin/tagging/tag_parser.h"

#include <string.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "stats/ravlin/util/tag_text_test_util.h"
#include "stats/ravlin/util/tag_util.h"
#include "testing/allocation_counter.h"
#include "testing/fresh_process.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace stats_ravlin {
namespace tagging {
namespace {

using util::testing::T;
using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Stored(const ParsedTags& parsed) {
  Pairs out;
  for (const ParsedTag& tag : parsed.tags) {
    out.emplace_back(tag.first.ToString(), tag.second.ToString());
    // Every stored key carries its own text's hash.
    EXPECT_EQ(tag.first.hash64(), CairnHash64(tag.first.AsStringPiece()));
  }
  return out;
}

std::string Repeat(char c, int n) { return std::string(n, c); }

TEST_CASE("wire text is cut into sanitised tags") {
  struct Row {
    const char* text;
    Pairs tags;
  } rows[] = {
      {"", {}},
      {"[02]a[03]1[02]b[03]2", {{"a", "1"}, {"b", "2"}}},
      {"[02]abc", {}},
      {"[02]a[03]1[02]b", {{"a", "1"}}},
      // The first byte is skipped whatever it is.
      {"xa[03]1", {{"a", "1"}}},
      {"[02]k[03]v[03]w", {{"k", "v_w"}}},
      {"[02]k[02]x[03]v", {{"k_x", "v"}}},
      {"[02]a.b[03]v[09]", {{"a_b", "v_"}}},
      // An empty key or value stores nothing.
      {"[02][03]v[02]k[03][02]m[03]1", {{"m", "1"}}},
      {"[02][03]", {}},
      // A leading CID tag is an ordinary tag for Sanitize.
      {"[02]cid[03]u+i+s", {{"cid", "u+i+s"}}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.text);
    const std::string text = T(row.text);
    TagParser parser;
    const ParsedTags parsed = parser.Sanitize(text);
    EXPECT_EQ(Stored(parsed), row.tags);
    int32 keys = 0, values = 0;
    for (const auto& [k, v] : row.tags) {
      keys += static_cast<int32>(k.size());
      values += static_cast<int32>(v.size());
    }
    EXPECT_EQ(parsed.key_bytes, keys);
    EXPECT_EQ(parsed.value_bytes, values);
  }
}

TEST_CASE("ExtractNextTag consumes one tag and always ends") {
  StringPiece text = "\x02" "a" "\x03" "1" "\x02" "b" "\x03" "\x02" "\x03";
  std::vector<std::pair<std::string, std::string>> got;
  int calls = 0;
  while (!text.empty()) {
    const auto [key, value] = TagParser::ExtractNextTag(&text);
    got.emplace_back(key.ToString(), value.ToString());
    ++calls;
  }
  EXPECT_EQ(got, Pairs({{"a", "1"}, {"b", ""}, {"", ""}}));
  StringPiece lone = "\x02";
  EXPECT_EQ(TagParser::ExtractNextTag(&lone).first, "");
  EXPECT(lone.empty());
}

TEST_CASE("keys over 128 bytes drop their tag") {
  const std::string key128 = Repeat('k', 128), key129 = Repeat('q', 129);
  TagParser parser;
  ::testing::LogLines log;
  const ParsedTags parsed = parser.Sanitize({{key128, "v"}, {key129, "w"}, {"x", "y"}});
  EXPECT_EQ(Stored(parsed), Pairs({{key128, "v"}, {"x", "y"}}));
  // No other test of this process drops a key.
  EXPECT_EQ(log.Count("Dropped huge tag key of length 129"), 1);
}

TEST_CASE("a parser used before Initialize builds the no-limit keys itself") {
  if (!::testing::RunningInFreshProcess(
          "a parser used before Initialize builds the no-limit keys itself")) {
    return;
  }
  const std::string text = T("[02]cid[03]") + Repeat('c', 60) + T("[02]k[03]") + Repeat('k', 60);
  TagParser parser;
  EXPECT_EQ(Stored(parser.Sanitize(text)), Pairs({{"cid", Repeat('c', 60)}, {"k", Repeat('k', 50)}}));
}

TEST_CASE("values over 50 bytes are cut except under no-limit keys; over 1024 never stored") {
  TagParser::Initialize();
  const std::string v50 = Repeat('v', 50), v51 = Repeat('w', 51), v1024 = Repeat('x', 1024),
                    v1025 = Repeat('y', 1025);
  struct Row {
    const char* key;
    const std::string* value;
    std::string stored;  // empty: nothing stored
  } rows[] = {
      {"k", &v50, v50},
      {"k", &v51, Repeat('w', 50)},
      {"cid", &v51, v51},
      {"schedc", &v51, v51},
      {"voskjob", &v1024, v1024},
      {"PeerUser", &v1025, ""},
      {"k", &v1025, Repeat('y', 50)},
      {"deployment_table_a", &v51, v51},
  };
  for (const Row& row : rows) {
    CAPTURE(row.key);
    CAPTURE(row.value->size());
    TagParser parser;
    const std::string text = std::string("\x02") + row.key + "\x03" + *row.value;
    const Pairs stored = Stored(parser.Sanitize(text));
    if (row.stored.empty()) {
      EXPECT(stored.empty());
    } else {
      EXPECT_EQ(stored, Pairs({{row.key, row.stored}}));
    }
  }
  // The incoming-RPC path stores without the 50-byte cut.
  TagParser parser;
  parser.SanitizeValueAndStoreNoLimit(ParsedTag("k", v51));
  parser.SanitizeValueAndStoreNoLimit(ParsedTag("k2", v1025));
  EXPECT_EQ(Stored(parser.Tags()), Pairs({{"k", v51}}));
}

TEST_CASE("one parser stores at most 4096 key and value bytes") {
  {
    // Exactly 4096 bytes: 32 tags of a 3-byte key and a 125-byte value.
    std::vector<std::pair<StringPiece, StringPiece>> pairs;
    std::vector<std::string> keys;
    const std::string value = Repeat('v', 125);
    for (int i = 0; i < 32; ++i) keys.push_back("k" + std::to_string(10 + i));
    TagParser parser;
    for (const std::string& key : keys) parser.SanitizeValueAndStoreNoLimit(ParsedTag(key, value));
    EXPECT_EQ(parser.Tags().tags.size(), 32u);
    EXPECT_EQ(parser.Tags().key_bytes + parser.Tags().value_bytes, 4096);
  }
  // 4000 stored; a 97-byte tag is refused, a following 96-byte one stored.
  TagParser parser;
  const std::string big = Repeat('a', 1000);
  for (const char* key : {"voskjob", "voskuser", "ravlinic", "ravlinsc"}) {
    parser.Store(ParsedTag(key, StringPiece(big.data(), 1000 - strlen(key))));
  }
  REQUIRE_EQ(parser.Tags().key_bytes + parser.Tags().value_bytes, 4000);
  ::testing::LogLines log;
  parser.Store(ParsedTag("k", StringPiece(big.data(), 96)));
  EXPECT_EQ(parser.Tags().tags.size(), 4u);
  parser.Store(ParsedTag("k", StringPiece(big.data(), 95)));
  EXPECT_EQ(parser.Tags().tags.size(), 5u);
  EXPECT_EQ(parser.Tags().key_bytes + parser.Tags().value_bytes, 4096);
  EXPECT_EQ(log.Count("Dropped huge tags of length 4097"), 1);
}

TEST_CASE("only a leading CID tag is the CID, and a long one is dropped") {
  struct Row {
    std::string text;
    std::string cid;
    Pairs tags;
  } rows[] = {
      {T("[02]cid[03]u+i+s[02]k[03]v"), T("[02]cid[03]u+i+s"), {{"k", "v"}}},
      {T("[02]k[03]v[02]cid[03]u+i+s"), "", {{"k", "v"}, {"cid", "u+i+s"}}},
      {T("[02]cid[03]u+i+s"), T("[02]cid[03]u+i+s"), {}},
      {T("[02]cid[03]u.x+[7f]+"), T("[02]cid[03]u.x+_+"), {}},
      {T("[02]cid[03]") + Repeat('u', 251), T("[02]cid[03]") + Repeat('u', 251), {}},
      {T("[02]cid[03]") + Repeat('u', 252) + T("[02]k[03]v"), "", {{"k", "v"}}},
      {T("[02]ci[03]x"), "", {{"ci", "x"}}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.text);
    TagParser parser;
    StringPiece text = row.text;
    EXPECT_EQ(parser.SanitizeAndExtractCid(&text), row.cid);
    EXPECT_EQ(Stored(parser.Sanitize(text)), row.tags);
  }
}

TEST_CASE("originator, caller and method are taken out, cut and sanitised") {
  // Views point into the text: it outlives them.
  const std::string text =
      T("[02]originator[03]x[02]k[03]v[02]method[03]a[09]b[02]originator[03]y");
  TagParser parser;
  const std::array<StringPiece, 3> ocm = parser.SanitizeTagsAndExtractOCM(text);
  EXPECT_EQ(ocm[0], "y");  // a later tag of the same key wins
  EXPECT_EQ(ocm[1], "");
  EXPECT_EQ(ocm[2], "a_b");
  EXPECT_EQ(Stored(parser.Tags()), Pairs({{"k", "v"}}));

  const std::string caller_only = T("[02]caller[03]c");
  TagParser from_caller;
  const auto by_caller = from_caller.SanitizeTagsAndExtractOCM(caller_only);
  EXPECT_EQ(by_caller[0], "c");
  EXPECT_EQ(by_caller[1], "c");

  const std::string long_text = Repeat('o', 300);
  StringPiece originator = long_text, caller = "c", method = long_text;
  TagParser cut;
  cut.SanitizeOCM(&originator, &caller, &method);
  EXPECT_EQ(originator.size(), 256);
  EXPECT_EQ(method.size(), 256);
  EXPECT_EQ(cut.SanitizeMethod(long_text).size(), 256);
}

TEST_CASE("replacement tags keep empty values and identical pairs once") {
  TagParser parser;
  const std::vector<StringPiece> keys = {"k", "k", "k", "", "caller", "j.x", "k"};
  const std::vector<StringPiece> values = {"", "v", "v", "dropped", "c", "w", "v2"};
  const auto ocm = parser.SanitizeTagsEmptyValueOkAndExtractOCM(keys, values);
  EXPECT_EQ(ocm[0], "c");
  EXPECT_EQ(ocm[1], "c");
  EXPECT_EQ(Stored(parser.Tags()), Pairs({{"k", ""}, {"k", "v"}, {"j_x", "w"}, {"k", "v2"}}));
}

TEST_CASE("trusted keys are taken as they are; their values sanitised and cut") {
  TagParser parser;
  const std::string long_value = Repeat('z', 60);
  const std::vector<ParsedTag> tags = {
      {"method", "Get\t"}, {"key.with.dots", long_value}, {"empty", ""}};
  EXPECT_EQ(Stored(parser.SanitizeValues(tags)),
            Pairs({{"method", "Get_"}, {"key.with.dots", Repeat('z', 50)}}));
}

TEST_CASE("parallel key and value arrays are sanitised pair by pair") {
  TagParser parser;
  const std::vector<StringPiece> keys = {"a", "b c"};
  const std::vector<StringPiece> values = {"1", "2", "unused"};
  EXPECT_EQ(Stored(parser.Sanitize(keys, values)), Pairs({{"a", "1"}, {"b_c", "2"}}));
}

TEST_CASE("legal text of up to 16 tags is parsed without allocating") {
  std::string text;
  for (int i = 0; i < 16; ++i) {
    text += "\x02" "key" + std::to_string(i) + "\x03" "value number " + std::to_string(i);
  }
  const int64_t before = ::testing::AllocationCount();
  {
    TagParser parser;
    StringPiece rest = text;
    parser.SanitizeAndExtractCid(&rest);
    const ParsedTags parsed = parser.Sanitize(rest);
    EXPECT_EQ(parsed.tags.size(), 16u);
  }
  EXPECT_EQ(::testing::AllocationCount() - before, 0);
}

TEST_CASE("each parser warning is logged only its first 10 times") {
  if (!::testing::RunningInFreshProcess("each parser warning is logged only its first 10 times")) {
    return;
  }
  ::testing::LogLines log;
  const std::string key = Repeat('k', 129), cid = T("[02]cid[03]") + Repeat('c', 300),
                    value = Repeat('v', 51), method = Repeat('m', 257);
  for (int i = 0; i < 15; ++i) {
    TagParser parser;
    parser.Sanitize({{key, "v"}, {"k", value}});
    StringPiece text = cid;
    parser.SanitizeAndExtractCid(&text);
    StringPiece o = method, c = method, m = method;
    parser.SanitizeOCM(&o, &c, &m);
  }
  EXPECT_EQ(log.Count("Dropped huge tag key of length 129"), 10);
  EXPECT_EQ(log.Count("Dropped large tag value of length 51"), 10);
  EXPECT_EQ(log.Count("Dropped huge cid of length 305"), 10);
  EXPECT_EQ(log.Count("Truncated huge originator of length 257"), 10);
  EXPECT_EQ(log.Count("Truncated huge caller of length 257"), 10);
  EXPECT_EQ(log.Count("Truncated huge method of length 257"), 10);
}

TEST_CASE("every stored pair is legal and within bounds, whatever the text") {
  srand(11);
  const char alphabet[] = {'\x02', '\x03', 'a', 'b', '.', '\x7f', '\xff', ' ', 'c', 'i', 'd'};
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = rand() % 300; n > 0; --n) text.push_back(alphabet[rand() % sizeof(alphabet)]);
    if (rand() % 4 == 0) text = T("[02]cid[03]") + text;
    CAPTURE(text);
    TagParser parser;
    StringPiece rest = text;
    const StringPiece cid = parser.SanitizeAndExtractCid(&rest);
    EXPECT(util::TagSetIsLegal(cid));
    EXPECT_LE(cid.size(), 256);
    const ParsedTags parsed = parser.Sanitize(rest);
    int64 total = 0;
    for (const ParsedTag& tag : parsed.tags) {
      EXPECT(util::TagKeyIsLegal(tag.first.AsStringPiece()));
      EXPECT(util::TagValueIsLegal(tag.second));
      EXPECT_GT(tag.first.size(), 0u);
      EXPECT_LE(tag.first.size(), 128u);
      EXPECT_GT(tag.second.size(), 0);
      // "cid" is one of the keys whose values are not cut.
      EXPECT_LE(tag.second.size(), tag.first.AsStringPiece() == "cid" ? 1024 : 50);
      total += tag.first.size() + tag.second.size();
    }
    EXPECT_EQ(total, parsed.key_bytes + parsed.value_bytes);
    EXPECT_LE(total, 4096);
  }
}

}  // namespace
}  // namespace tagging
}  // namespace stats_ravlin
