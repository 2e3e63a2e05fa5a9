#include "util/random/secure_random.h"

#include <stdio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/cpuid/cpuid.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "testing/test.h"
#include "util/random/arc4_random.h"
#include "util/random/intel_rdrand.h"
#include "util/random/rand_file.h"
#include "util/random/secure_random_threadsafe_wrapper.h"

namespace {

// Records the seeds it is given; its seed sizes are the test's.
class RecordingSecure : public SecureRandom {
 public:
  RecordingSecure(uint32 seed_size, uint32 max_seed_size)
      : traits_{sizeof(*this), seed_size, max_seed_size, 0} {}
  RecordingSecure* Clone() const override { return nullptr; }
  uint8 Rand8() override { return 0; }
  uint16 Rand16() override { return 0; }
  uint32 Rand32() override { return 0; }
  uint64 Rand64() override { return 0; }
  const Traits* GetTraits() const override { return &traits_; }
  void SeedGenerator(const uint8* seed, int len) override {
    seeds.emplace_back(reinterpret_cast<const char*>(seed), len);
  }
  void GetState(uint8*) const override {}
  void SetState(const uint8*) override {}

  std::vector<std::string> seeds;

 private:
  Traits traits_;
};

std::string WriteFile(const testing::TempDir& dir, const std::string& name,
                      const std::string& contents) {
  const std::string path = dir.path() + "/" + name;
  FILE* f = fopen(path.c_str(), "w");
  fwrite(contents.data(), 1, contents.size(), f);
  fclose(f);
  return path;
}

TEST_CASE("seeding from a missing file still seeds, and reports false") {
  testing::LogLines log;
  RandFile file("/nonexistent/seed");
  EXPECT_FALSE(file.Usable());
  EXPECT(log.HasPrefix("RandFile cannot open seed file /nonexistent/seed"));
  RecordingSecure rng(16, 64);
  EXPECT_FALSE(rng.SeedFromRandFile(&file));
  EXPECT(log.HasPrefix("Random file not usable."));
  REQUIRE_EQ(rng.seeds.size(), 1u);
  EXPECT_EQ(rng.seeds[0].size(), 64u);
}

TEST_CASE("seeding reads seed_size bytes, or max_seed_size below 16") {
  testing::TempDir dir;
  const std::string path = WriteFile(dir, "seed", std::string(200, 'x'));
  struct Case {
    uint32 seed_size, max_seed_size;
    size_t consumed;
  } cases[] = {{16, 1024, 16}, {128, 256, 128}, {4, 32, 32}, {0, 24, 24}};
  for (const Case& c : cases) {
    CAPTURE(c.seed_size);
    RandFile file(path);
    RecordingSecure rng(c.seed_size, c.max_seed_size);
    EXPECT(rng.SeedFromRandFile(&file));
    EXPECT_EQ(rng.seeds[0].size(), c.max_seed_size);
    char rest[300];
    EXPECT_EQ(file.Read(rest, sizeof(rest)), static_cast<ssize_t>(200 - c.consumed));
  }
}

TEST_CASE("fewer than 8 bytes of entropy is reported") {
  testing::TempDir dir;
  struct Case {
    int bytes;
    bool ok;
  } cases[] = {{0, false}, {7, false}, {8, true}};
  for (const Case& c : cases) {
    CAPTURE(c.bytes);
    testing::LogLines log;
    RandFile file(WriteFile(dir, "short", std::string(c.bytes, 'y')));
    RecordingSecure rng(16, 32);
    EXPECT_EQ(rng.SeedFromRandFile(&file), c.ok);
    EXPECT_EQ(rng.seeds.size(), 1u);
    EXPECT_EQ(log.HasPrefix("Seeding with only " + std::to_string(c.bytes * 8) +
                            " bits of entropy."),
              !c.ok);
  }
  RecordingSecure dev(16, 64);
  EXPECT(dev.SeedWithURandom());
}

TEST_CASE("weak seeding repeats one 64-bit value over the seed") {
  testing::LogLines log;
  RecordingSecure rng(20, 20);
  rng.SeedWithWeakRandomSources();
  REQUIRE_EQ(rng.seeds.size(), 1u);
  const std::string& s = rng.seeds[0];
  REQUIRE_EQ(s.size(), 20u);
  EXPECT_EQ(s.substr(0, 8), s.substr(8, 8));
  EXPECT_EQ(s.substr(16, 4), s.substr(0, 4));
  EXPECT(log.HasPrefix(
      "Seeding generator with weak random sources.  This should only be used "
      "in cases where stronger seeds (ex. urandom) are unavailable."));
  EXPECT_DEATH(RecordingSecure(0, 0).SeedWithWeakRandomSources(),
               "seed_size >= sizeof(seed)");
}

TEST_CASE("RDRAND: absent dies in the constructor, present draws") {
  EXPECT_DEATH(
      {
        base::SetCPUFeatureMaskForTesting(uint64{1} << base::RDRAND);
        IntelRdrand rng;
      },
      "RDRAND instruction is not available.");
  EXPECT_DEATH(IntelRdseed(), "RDSEED instruction is not supported yet.");
  if (!base::TestCPUFeature(base::RDRAND)) return;
  IntelRdrand rng;
  uint64 seen = 0;
  for (int i = 0; i < 8; ++i) seen |= rng.Rand64();
  EXPECT_NE(seen, 0u);
  EXPECT_EQ(rng.Clone(), nullptr);
  EXPECT_EQ(rng.GetTraits()->state_size, 0u);
  SecureRandomThreadsafeWrapper wrapper(&rng, false);
  EXPECT_EQ(wrapper.Clone(), nullptr);
}

// Counts its own destruction.
class CountedARC4 : public ARC4Random {
 public:
  CountedARC4(int* deaths) : ARC4Random(SeedString(), "counted"), deaths_(deaths) {}
  ~CountedARC4() override { ++*deaths_; }

 private:
  int* deaths_;
};

TEST_CASE("the wrapper forwards under its lock and owns only when told") {
  ARC4Random plain(ARC4Random::SeedString(), "wrapped");
  std::unique_ptr<ARC4Random> twin(plain.Clone());
  {
    SecureRandomThreadsafeWrapper wrapper(&plain, false);
    std::string expected;
    for (int i = 0; i < 3; ++i) expected.push_back(static_cast<char>(twin->Rand8()));
    EXPECT_EQ(wrapper.RandString(3), expected);
    EXPECT_EQ(wrapper.Rand32(), twin->Rand32());
    EXPECT_EQ(wrapper.GetTraits(), &ARC4Random::kTraits);
    std::unique_ptr<SecureRandomThreadsafeWrapper> clone(wrapper.Clone());
    REQUIRE(clone != nullptr);
    std::unique_ptr<ARC4Random> twin_copy(twin->Clone());
    EXPECT_EQ(clone->Rand64(), twin_copy->Rand64());
  }
  EXPECT_EQ(plain.Rand64(), twin->Rand64());  // still alive, stream intact

  int deaths = 0;
  { SecureRandomThreadsafeWrapper owner(new CountedARC4(&deaths), true); }
  EXPECT_EQ(deaths, 1);
  CountedARC4 kept(&deaths);
  { SecureRandomThreadsafeWrapper borrower(&kept, false); }
  EXPECT_EQ(deaths, 1);
}

TEST_CASE("the wrapper hands out every draw once across threads") {
  ARC4Random plain(ARC4Random::SeedString(), "threads");
  std::unique_ptr<ARC4Random> twin(plain.Clone());
  SecureRandomThreadsafeWrapper wrapper(&plain, false);
  std::vector<std::vector<uint32>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) got[t].push_back(wrapper.Rand32());
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<uint32> all, expected;
  for (const auto& g : got) all.insert(all.end(), g.begin(), g.end());
  for (int i = 0; i < 4000; ++i) expected.push_back(twin->Rand32());
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT(all == expected);
}

}  // namespace
