#include "base/profiledata.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

typedef uintptr_t Word;

// One profile file taken apart: header, records and the map text.
struct ParsedProfile {
  std::vector<Word> header;
  struct Record {
    Word count;
    std::vector<Word> pcs;
  };
  std::vector<Record> records;
  bool has_trailer = false;
  std::string maps;
};


ParsedProfile Parse(const std::string& data) {
  ParsedProfile p;
  const size_t nwords = data.size() / sizeof(Word);
  std::vector<Word> w(nwords);
  memcpy(w.data(), data.data(), nwords * sizeof(Word));
  if (nwords < 5) return p;
  p.header.assign(w.begin(), w.begin() + 5);
  size_t i = 5;
  while (i + 2 < nwords) {
    const Word count = w[i];
    const Word n = w[i + 1];
    if (count == 0 && n == 1 && w[i + 2] == 0) {
      p.has_trailer = true;
      p.maps = data.substr((i + 3) * sizeof(Word));
      break;
    }
    if (i + 2 + n > nwords) break;
    p.records.push_back({count, std::vector<Word>(w.begin() + i + 2, w.begin() + i + 2 + n)});
    i += 2 + n;
  }
  return p;
}

ProfileData::Options WithFrequency(int frequency) {
  ProfileData::Options options;
  options.set_frequency(frequency);
  return options;
}

// A one-frame stack whose program counter lands in hash bucket 0.
const void* BucketZeroPc(int k) { return reinterpret_cast<const void*>(Word(1024) * k); }

}  // namespace

TEST_CASE("an empty profile holds the header, the trailer and the memory map") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    ProfileData data;
    REQUIRE(data.Start(path.c_str(), WithFrequency(100)));
    data.Stop();
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.err == "PROFILE: interrupts/evictions/bytes = 0/0/64\n");
  const ParsedProfile p = Parse(testing::ReadFileOrDie(path));
  EXPECT(p.header == std::vector<Word>{0, 3, 0, 10000, 0});
  EXPECT(p.records.empty());
  REQUIRE(p.has_trailer);
  EXPECT(p.maps.find(" 00:00 ") != std::string::npos);
  EXPECT(p.maps.find("[stack]\n") != std::string::npos);
}

TEST_CASE("the header carries the sampling period in microseconds") {
  struct Case {
    int frequency;
    Word period;
  };
  const Case cases[] = {{100, 10000}, {4000, 250}, {1, 1000000}, {3, 333333}};
  testing::TempDir dir;
  for (const Case& c : cases) {
    CAPTURE(c.frequency);
    const std::string path = dir.path() + "/prof";
    ProfileData data;
    REQUIRE(data.Start(path.c_str(), WithFrequency(c.frequency)));
    data.FlushTable();
    const ParsedProfile p = Parse(testing::ReadFileOrDie(path));
    REQUIRE(p.header.size() == 5);
    EXPECT(p.header[3] == c.period);
    data.Reset();
  }
}

TEST_CASE("ProfileData keeps 64 program counters of a deeper stack") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/prof";
  const void* stack[80];
  for (int i = 0; i < 80; i++) stack[i] = reinterpret_cast<const void*>(Word(0x1000 + i));
  ProfileData data;
  REQUIRE(data.Start(path.c_str(), WithFrequency(100)));
  data.Add(80, stack);
  data.Add(80, stack);
  data.FlushTable();
  data.Reset();
  const ParsedProfile p = Parse(testing::ReadFileOrDie(path));
  REQUIRE(p.records.size() == 1);
  EXPECT(p.records[0].count == 2);
  REQUIRE(p.records[0].pcs.size() == 64);
  EXPECT(p.records[0].pcs[0] == 0x1000);
  EXPECT(p.records[0].pcs[63] == 0x1000 + 63);
}

TEST_CASE("a fifth stack in a full bucket evicts the earliest lowest count") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    ProfileData data;
    REQUIRE(data.Start(path.c_str(), WithFrequency(100)));
    const void* s[6];
    for (int k = 1; k <= 5; k++) s[k] = BucketZeroPc(k);
    // Counts 2, 1, 1, 3: the second stack is the earliest with the lowest.
    const int adds[] = {1, 1, 2, 3, 4, 4, 4, 5};
    for (int k : adds) data.Add(1, &s[k]);
    data.Stop();
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.err == "PROFILE: interrupts/evictions/bytes = 8/1/184\n");
  const ParsedProfile p = Parse(testing::ReadFileOrDie(path));
  REQUIRE(p.records.size() == 5);
  // The evicted entry comes first; the table follows in entry order.
  const Word expected[][2] = {{1, 2048}, {2, 1024}, {1, 5120}, {1, 3072}, {3, 4096}};
  for (int i = 0; i < 5; i++) {
    CAPTURE(i);
    EXPECT(p.records[i].count == expected[i][0]);
    REQUIRE(p.records[i].pcs.size() == 1);
    EXPECT(p.records[i].pcs[0] == expected[i][1]);
  }
}

TEST_CASE("FlushTable writes and clears the table; Stop writes only later samples") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    ProfileData data;
    REQUIRE(data.Start(path.c_str(), WithFrequency(100)));
    const void* a[2] = {reinterpret_cast<const void*>(0x10), reinterpret_cast<const void*>(0x20)};
    const void* b[1] = {reinterpret_cast<const void*>(0x30)};
    data.Add(2, a);
    data.Add(2, a);
    data.FlushTable();
    data.Add(1, b);
    data.Stop();
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const ParsedProfile p = Parse(testing::ReadFileOrDie(path));
  REQUIRE(p.records.size() == 2);
  EXPECT(p.records[0].count == 2);
  EXPECT(p.records[0].pcs == std::vector<Word>{0x10, 0x20});
  EXPECT(p.records[1].count == 1);
  EXPECT(p.records[1].pcs == std::vector<Word>{0x30});
  EXPECT(p.has_trailer);
}

TEST_CASE("ProfileData start and state") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/prof";
  ProfileData data;
  ProfileData::State state;
  data.GetCurrentState(&state);
  EXPECT_FALSE(state.enabled);
  EXPECT(state.profile_name[0] == '\0');

  EXPECT_FALSE(data.Start((dir.path() + "/missing/prof").c_str(), WithFrequency(100)));
  REQUIRE(data.Start(path.c_str(), WithFrequency(100)));
  EXPECT_FALSE(data.Start(path.c_str(), WithFrequency(100)));
  const void* pc = reinterpret_cast<const void*>(0x42);
  data.Add(1, &pc);
  data.GetCurrentState(&state);
  EXPECT(state.enabled);
  EXPECT(state.samples_gathered == 1);
  EXPECT(std::string(state.profile_name) == path);
  EXPECT(state.start_time > 1.0e9);
  data.Reset();
  EXPECT_FALSE(data.enabled());
}

TEST_CASE("a sample without program counters is fatal") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/prof";
  EXPECT_DEATH(
      {
        ProfileData data;
        data.Start(path.c_str(), WithFrequency(100));
        data.Add(0, nullptr);
      },
      "ProfileData::Add depth <= 0");
}
