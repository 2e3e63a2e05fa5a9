#include "util/vorl/sparse_hash_set.h"

#include <stdint.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "base/log_severity.h"
#include "base/log_sink.h"
#include "base/logger.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

typedef sparse_hash_set<uint64_t> IntSet;

// Text hashing and equality of the shared-string set: equal text when both
// pointers are set, pointer equality otherwise.
struct TextHash {
  size_t operator()(const char* s) const {
    uint32_t h = 0;
    for (; *s; ++s) h = h * 31 + static_cast<uint8_t>(*s);
    return h;
  }
};
struct TextEqual {
  bool operator()(const char* a, const char* b) const {
    return a != nullptr && b != nullptr ? strcmp(a, b) == 0 : a == b;
  }
};
typedef sparse_hash_set<const char*, TextHash, TextEqual> TextSet;

// Collects the lines logged from the sparse table's header.
class TableLines : public LogSink {
 public:
  TableLines() { AddLogSink(this); }
  ~TableLines() override { RemoveLogSink(this); }
  void Send(const Entry& e) override {
    if (strstr(e.source_path, "sparse_hashtable") != nullptr) {
      lines.emplace_back(e.text, e.text_length);
    }
  }
  std::vector<std::string> lines;
};

// Counts the flushes of the ERROR log while it is installed; every flush of
// the log files reaches it.
class FlushCounter : public base::Logger {
 public:
  FlushCounter() : previous_(base::GetLogger(base_logging::ERROR)) {
    base::SetLogger(base_logging::ERROR, this);
  }
  ~FlushCounter() override { base::SetLogger(base_logging::ERROR, previous_); }
  void Write(bool, time_t, const char*, int) override {}
  void Flush() override { ++flushes; }
  uint32 LogSize() override { return 0; }
  int flushes = 0;

 private:
  base::Logger* previous_;
};

TEST_CASE("a sparse set starts at 32 buckets and grows to 64 at the 26th key") {
  IntSet s;
  EXPECT_EQ(s.bucket_count(), 32u);
  EXPECT_EQ(s.table().enlarge_threshold(), 25u);
  EXPECT_EQ(s.table().shrink_threshold(), 10u);
  for (uint64_t k = 1; k <= 25; ++k) EXPECT(s.insert(k * 1000).second);
  EXPECT_EQ(s.bucket_count(), 32u);
  EXPECT(s.insert(26000).second);
  EXPECT_EQ(s.bucket_count(), 64u);
  EXPECT_EQ(s.size(), 26u);
  for (uint64_t k = 1; k <= 26; ++k) EXPECT_EQ(s.count(k * 1000), 1u);
  EXPECT_EQ(s.count(7), 0u);
}

TEST_CASE("a present key is not inserted again") {
  IntSet s;
  s.insert(5);
  const auto r = s.insert(5);
  EXPECT_FALSE(r.second);
  EXPECT_EQ(*r.first, 5u);
  EXPECT_EQ(s.size(), 1u);
}

TEST_CASE("a 64-bit key's bucket is its low bits") {
  IntSet s;
  s.insert((7ull << 40) | 9);
  EXPECT(s.table().buckets().test(9));
}

TEST_CASE("erasing leaves a tombstone that a new insertion of the key reuses") {
  IntSet s;
  s.set_deleted_key(0);
  for (uint64_t k = 1; k <= 10; ++k) s.insert(k);
  s.erase(s.find(4));
  EXPECT_EQ(s.size(), 9u);
  EXPECT_EQ(s.table().num_deleted_entries(), 1u);
  EXPECT_EQ(s.count(4), 0u);
  IntSet::iterator gone = s.find(5);
  s.erase(gone);
  s.erase(gone);  // counted once
  s.erase(s.end());
  EXPECT_EQ(s.table().num_deleted_entries(), 2u);
  s.insert(4);
  EXPECT_EQ(s.size(), 9u);
  EXPECT_EQ(s.bucket_count(), 32u);
  // Setting the deleted key again drops the remaining tombstone.
  s.set_deleted_key(0);
  EXPECT_EQ(s.table().num_deleted_entries(), 0u);
  EXPECT_EQ(s.bucket_count(), 32u);
  EXPECT_EQ(s.size(), 9u);
}

TEST_CASE("tombstones and shrinking decide the rebuilt bucket count") {
  SUBCASE("25 occupied of 32 with 10 tombstones rebuild at 32") {
    IntSet s;
    s.set_deleted_key(0);
    for (uint64_t k = 1; k <= 25; ++k) s.insert(k);
    for (uint64_t k = 1; k <= 10; ++k) s.erase(s.find(k));
    s.insert(100);
    EXPECT_EQ(s.bucket_count(), 32u);
    EXPECT_EQ(s.size(), 16u);
    EXPECT_EQ(s.table().num_deleted_entries(), 0u);
  }
  const struct {
    uint64_t keys;
    uint64_t live;
    size_t before;
    size_t after;
  } cases[] = {{100, 20, 128, 64}, {800, 5, 1024, 32}, {40, 5, 64, 32}, {20, 2, 32, 32}};
  for (const auto& c : cases) {
    CAPTURE(c.keys);
    CAPTURE(c.live);
    IntSet s;
    s.set_deleted_key(0);
    for (uint64_t k = 1; k <= c.keys; ++k) s.insert(k);
    REQUIRE(s.bucket_count() == c.before);
    for (uint64_t k = c.live + 1; k <= c.keys; ++k) s.erase(s.find(k));
    s.resize(0);
    EXPECT_EQ(s.bucket_count(), c.after);
    EXPECT_EQ(s.size(), c.live);
    std::set<uint64_t> seen;
    for (uint64_t k = 1; k <= c.live; ++k) seen.insert(*s.find(k));
    EXPECT_EQ(seen.size(), c.live);
  }
}

TEST_CASE("an insertion after erasures shrinks first; resize never grows for fewer entries") {
  IntSet s;
  s.set_deleted_key(0);
  for (uint64_t k = 1; k <= 800; ++k) s.insert(k);
  REQUIRE(s.bucket_count() == 1024u);
  s.resize(500);  // fewer than the occupied buckets: no growth
  EXPECT_EQ(s.bucket_count(), 1024u);
  for (uint64_t k = 6; k <= 800; ++k) s.erase(s.find(k));
  EXPECT_EQ(s.bucket_count(), 1024u);  // erasing never rebuilds
  s.insert(1000);
  EXPECT_EQ(s.bucket_count(), 32u);
  EXPECT_EQ(s.size(), 6u);
}

// A hasher that counts its calls.
struct CountingHash {
  size_t operator()(uint64_t k) const {
    ++calls;
    return k;
  }
  static int calls;
};
int CountingHash::calls = 0;

TEST_CASE("find on an empty set returns end() without hashing") {
  sparse_hash_set<uint64_t, CountingHash> s;
  CountingHash::calls = 0;
  EXPECT(s.find(3) == s.end());
  EXPECT_EQ(CountingHash::calls, 0);
  EXPECT_EQ(s.count(3), 0u);
}

TEST_CASE("clear keeps the bucket count") {
  IntSet s;
  s.resize(700);
  EXPECT_EQ(s.bucket_count(), 1024u);
  s.insert(3);
  s.clear();
  EXPECT_EQ(s.bucket_count(), 1024u);
  EXPECT_EQ(s.size(), 0u);
  EXPECT(s.find(3) == s.end());
}

TEST_CASE("the text set finds keys by their text") {
  TextSet s;
  s.set_deleted_key(nullptr);
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) texts.push_back("text" + std::to_string(i));
  for (const std::string& t : texts) EXPECT(s.insert(t.c_str()).second);
  const std::string copy = "text17";
  EXPECT(s.find(copy.c_str()) != s.end());
  EXPECT_EQ(*s.find(copy.c_str()), texts[17].c_str());
  s.erase(s.find("text17"));
  EXPECT(s.find("text17") == s.end());
  EXPECT_EQ(s.size(), 199u);
}

TEST_CASE("only the text set logs resizes of tables of 1048576 buckets or more") {
  {
    TextSet s;
    s.resize(300000);
    REQUIRE(s.bucket_count() == 524288u);
    TableLines log;
    {
      FlushCounter counter;
      s.resize(500000);
      EXPECT_EQ(counter.flushes, 1);
    }
    REQUIRE(s.bucket_count() == 1048576u);
    EXPECT(log.lines == std::vector<std::string>{"Done resizing to 1048576 buckets"});
    log.lines.clear();
    {
      FlushCounter counter;
      s.resize(900000);
      EXPECT_EQ(counter.flushes, 2);
    }
    REQUIRE(s.bucket_count() == 2097152u);
    REQUIRE(log.lines.size() == 2);
    EXPECT(log.lines[0].rfind("Resizing sparse_hashtable from 1048576 buckets to 2097152 "
                              "buckets. Stack trace\n",
                              0) == 0);
    EXPECT(log.lines[1] == "Done resizing to 2097152 buckets");
  }
  IntSet ints;
  TableLines log;
  FlushCounter counter;
  ints.resize(900000);
  EXPECT_EQ(ints.bucket_count(), 2097152u);
  EXPECT(log.lines.empty());
  EXPECT_EQ(counter.flushes, 0);
}

TEST_CASE("sparse set misuse stops the process") {
  IntSet s;
  s.insert(1);
  EXPECT_DEATH(s.erase(s.find(1)),
               "set_deleted() is dangerous if set_deleted_key() wasn't called first.  See the "
               "comment for set_deleted_key().");
  s.set_deleted_key(0);
  EXPECT_DEATH(s.insert(0), "Inserting the deleted key");
}

}  // namespace
