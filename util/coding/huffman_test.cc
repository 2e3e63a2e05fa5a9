#include "util/coding/huffman.h"

#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/coding/bitcoder.h"
#include "util/coding/endian.h"
#include "util/hash/hash_to_32.h"

namespace {

// The code lengths as text, "3 3 2 1", so that failures show them.
std::string Lengths(const HuffmanCode& code) {
  std::string s;
  for (int i = 0; i < code.num_symbols(); ++i) {
    if (i > 0) s += ' ';
    s += std::to_string(code.length(i));
  }
  return s;
}

// The saved form of the given lengths, with a correct checksum.
std::vector<unsigned char> SavedForm(const std::vector<int>& lengths) {
  std::vector<unsigned char> b(8 + lengths.size() + 4);
  LittleEndian::Store32(b.data(), 0x7AF663FB);
  LittleEndian::Store32(b.data() + 4, static_cast<uint32>(lengths.size()));
  for (size_t i = 0; i < lengths.size(); ++i) b[8 + i] = lengths[i];
  LittleEndian::Store32(
      b.data() + 8 + lengths.size(),
      HashTo32(reinterpret_cast<const char*>(b.data()), 8 + lengths.size()));
  return b;
}

std::unique_ptr<HuffmanCode> CodeWithLengths(const std::vector<int>& lengths) {
  std::vector<unsigned char> saved = SavedForm(lengths);
  size_t consumed = 0;
  std::unique_ptr<HuffmanCode> code =
      HuffmanCode::Restore(saved.data(), saved.size(), &consumed);
  REQUIRE(code != nullptr);
  return code;
}

// The code of each symbol as text, first bit first, from the encoder table.
std::vector<std::string> Codes(const TableEncoder& table) {
  std::vector<std::string> codes;
  for (int s = 0; s < table.num_symbols(); ++s) {
    const uint32 entry = table.entry(s);
    const int len = entry >> 27;
    std::string c;
    for (int i = 0; i < len; ++i) c.push_back((entry >> i) & 1 ? '1' : '0');
    codes.push_back(c);
  }
  return codes;
}

TEST_CASE("Create halves the counts until the code fits the length limit") {
  struct Case {
    const char* name;
    std::vector<int32> counts;
    int max_length;
    const char* lengths;
  } cases[] = {
      {"fits at once", {1, 2, 5, 10}, 3, "3 3 2 1"},
      {"fits after two halvings", {1, 2, 5, 10}, 2, "2 2 2 2"},
      {"two symbols", {5, 1000}, 10, "1 1"},
      {"one symbol", {42}, 0, "0"},
      {"no symbols", {}, 5, ""},
      {"zero counts are raised to one", {0, 0, 0, 0}, 27, "2 2 2 2"},
      {"skewed counts, no limit in reach",
       {1, 1, 2, 4, 8, 16, 32, 64},
       27,
       "7 7 6 5 4 3 2 1"},
      {"the same skew limited to 4 bits",
       {1, 1, 2, 4, 8, 16, 32, 64},
       4,
       "4 4 4 3 4 3 2 2"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    std::unique_ptr<HuffmanCode> code = HuffmanCode::Create(
        c.counts.data(), static_cast<int>(c.counts.size()), c.max_length);
    REQUIRE(code != nullptr);
    EXPECT_EQ(Lengths(*code), std::string(c.lengths));
  }
}

TEST_CASE("equal counts fall as the standard heap operations order them") {
  // Saved lengths depend on the order in which ties leave the heap; these
  // are the lengths that order gives, and must not change.
  const int32 counts[] = {3, 3, 3, 3, 3};
  std::unique_ptr<HuffmanCode> code = HuffmanCode::Create(counts, 5, 27);
  EXPECT_EQ(Lengths(*code), "3 2 3 2 2");
}

TEST_CASE("CreateFromFreqCountPairs gives unlisted symbols a count of 1") {
  const std::pair<int32, int32> pairs[] = {{2, 7}};
  std::unique_ptr<HuffmanCode> from_pairs =
      HuffmanCode::CreateFromFreqCountPairs(pairs, 1, 3, 27);
  const int32 counts[] = {1, 1, 7};
  std::unique_ptr<HuffmanCode> direct = HuffmanCode::Create(counts, 3, 27);
  EXPECT_EQ(Lengths(*from_pairs), Lengths(*direct));
  EXPECT_EQ(Lengths(*from_pairs), "2 2 1");

  const std::pair<int32, int32> zero[] = {{0, 0}, {1, 9}};
  std::unique_ptr<HuffmanCode> raised =
      HuffmanCode::CreateFromFreqCountPairs(zero, 2, 2, 27);
  EXPECT_EQ(Lengths(*raised), "1 1");
}

TEST_CASE("InitializeEncoder assigns canonical codes, first bit first") {
  {
    TableEncoder table;
    CodeWithLengths({1, 2, 2})->InitializeEncoder(&table);
    REQUIRE_EQ(table.num_symbols(), 3);
    EXPECT_EQ(table.entry(0), 0x08000000u);
    EXPECT_EQ(table.entry(1), 0x10000003u);
    EXPECT_EQ(table.entry(2), 0x10000001u);
    EXPECT_EQ(Codes(table), (std::vector<std::string>{"0", "11", "10"}));
  }
  {
    TableEncoder table;
    CodeWithLengths({2, 2, 2, 3, 3})->InitializeEncoder(&table);
    EXPECT_EQ(Codes(table), (std::vector<std::string>{"10", "01", "00", "111",
                                                      "110"}));
  }
  {
    // The only symbol of a one-symbol code has no code at all.
    TableEncoder table;
    CodeWithLengths({0})->InitializeEncoder(&table);
    REQUIRE_EQ(table.num_symbols(), 1);
    EXPECT_EQ(table.entry(0), 0u);
  }
  {
    // A second table replaces the first (ASan checks the free).
    TableEncoder table;
    CodeWithLengths({1, 1})->InitializeEncoder(&table);
    CodeWithLengths({})->InitializeEncoder(&table);
    EXPECT_EQ(table.num_symbols(), 0);
  }
}

TEST_CASE("built codes are prefix-free and decode what they encode") {
  std::mt19937 rng(126);
  for (int round = 0; round < 40; ++round) {
    const int n = 2 + static_cast<int>(rng() % 300);
    const int max_length =
        std::max(Bits::Log2Ceiling(n), 1) + static_cast<int>(rng() % 12);
    std::vector<int32> counts(n);
    for (int32& c : counts) c = static_cast<int32>(rng() >> (rng() % 32)) & 0x7FFFFFFF;
    CAPTURE(round);
    CAPTURE(n);
    CAPTURE(max_length);
    std::unique_ptr<HuffmanCode> code =
        HuffmanCode::Create(counts.data(), n, max_length);
    // Every length within the limit, and the Kraft sum exactly 1: a
    // complete prefix code.
    uint64 kraft = 0;
    for (int s = 0; s < n; ++s) {
      REQUIRE(code->length(s) >= 1);
      REQUIRE(code->length(s) <= max_length);
      kraft += uint64{1} << (27 - code->length(s));
    }
    REQUIRE_EQ(kraft, uint64{1} << 27);

    TableEncoder table;
    code->InitializeEncoder(&table);
    std::vector<std::string> codes = Codes(table);
    std::vector<unsigned char> buf(4 * 1024, 0);
    BitEncoder be(buf.data(), buf.size());
    std::vector<int> message;
    for (int i = 0; i < 500; ++i) {
      const int s = static_cast<int>(rng() % n);
      message.push_back(s);
      const uint32 entry = table.entry(s);
      be.PutBits(entry, entry >> 27);
    }
    be.Flush(0);
    // Decode bit by bit: a prefix-free code matches exactly one symbol.
    BitDecoder bd(buf.data(), buf.size());
    for (int want : message) {
      std::string read;
      int found = -1;
      while (found < 0) {
        uint32 bit;
        REQUIRE(bd.GetBits(1, &bit));
        read.push_back(bit ? '1' : '0');
        REQUIRE(read.size() <= 27u);
        for (int s = 0; s < n; ++s) {
          if (codes[s] == read) {
            REQUIRE(found < 0);
            found = s;
          }
        }
      }
      REQUIRE_EQ(found, want);
    }
  }
}

TEST_CASE("Save writes the checksummed form and Restore reads it back") {
  const int32 counts[] = {1, 2, 3};
  std::unique_ptr<HuffmanCode> code = HuffmanCode::Create(counts, 3, 27);
  std::vector<unsigned char> saved = {0xEE};  // Save appends
  code->Save(&saved);
  REQUIRE_EQ(saved.size(), 1u + 15u);
  const std::vector<unsigned char> head(saved.begin() + 1, saved.begin() + 9);
  EXPECT_EQ(head, (std::vector<unsigned char>{0xFB, 0x63, 0xF6, 0x7A, 0x03, 0x00,
                                              0x00, 0x00}));
  EXPECT_EQ(saved[9], code->length(0));
  EXPECT_EQ(saved[10], code->length(1));
  EXPECT_EQ(saved[11], code->length(2));
  EXPECT_EQ(LittleEndian::Load32(&saved[12]),
            HashTo32(reinterpret_cast<const char*>(&saved[1]), 11));

  for (size_t extra : {0, 1, 100}) {
    CAPTURE(extra);
    std::vector<unsigned char> in(saved.begin() + 1, saved.end());
    in.resize(in.size() + extra, 0x55);
    size_t consumed = 0;
    std::unique_ptr<HuffmanCode> back =
        HuffmanCode::Restore(in.data(), in.size(), &consumed);
    REQUIRE(back != nullptr);
    EXPECT_EQ(consumed, 15u);
    EXPECT_EQ(Lengths(*back), Lengths(*code));
  }

  // An empty code saves as 12 bytes and restores.
  std::unique_ptr<HuffmanCode> empty = HuffmanCode::Create(nullptr, 0, 1);
  std::vector<unsigned char> e;
  empty->Save(&e);
  EXPECT_EQ(e, SavedForm({}));
  size_t consumed = 0;
  std::unique_ptr<HuffmanCode> back = HuffmanCode::Restore(e.data(), e.size(), &consumed);
  REQUIRE(back != nullptr);
  EXPECT_EQ(back->num_symbols(), 0);
  EXPECT_EQ(consumed, 12u);
}

TEST_CASE("Restore rejects a damaged saved form with null and a log line") {
  const std::vector<unsigned char> good = SavedForm({1, 2, 2});
  auto with = [&](size_t offset, unsigned char byte) {
    std::vector<unsigned char> b = good;
    b[offset] = byte;
    return b;
  };
  std::vector<unsigned char> negative = SavedForm({1, 2, 2});
  LittleEndian::Store32(negative.data() + 4, 0x80000000);
  std::vector<unsigned char> huge = SavedForm({1, 2, 2});
  LittleEndian::Store32(huge.data() + 4, 0x7FFFFFFF);
  std::vector<unsigned char> long_length = SavedForm({1, 28, 2});
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* failed_test;
  } cases[] = {
      {"shorter than the header and checksum",
       std::vector<unsigned char>(good.begin(), good.begin() + 11),
       "d.avail() >= 12"},
      {"wrong magic", with(0, 0xFC), "d.get32() == kMagicNumber"},
      {"negative symbol count", negative, "num >= 0"},
      {"symbol count beyond the input", huge, "d.avail() >= num + 4"},
      {"truncated by one byte",
       std::vector<unsigned char>(good.begin(), good.end() - 1),
       "d.avail() >= num + 4"},
      {"a length above 27", long_length, "len[i] <= 27"},
      {"a changed length", with(9, 3),
       "HashTo32(buffer, 8 + num) == checksum"},
      {"a changed checksum", with(12, good[12] ^ 1),
       "HashTo32(buffer, 8 + num) == checksum"},
      // Lengths no build gives, on which InitializeEncoder would stop the
      // process or make codes that are prefixes of others.
      {"a symbol without a code among two", SavedForm({0, 1}), "len[i] >= 1"},
      {"a symbol without a code among many", SavedForm({2, 2, 0, 2, 2}), "len[i] >= 1"},
      {"three codes of one bit", SavedForm({1, 1, 1}), "kraft_sum <= 1 << kMaxLength"},
      {"more codes than fit, the longest 27 bits", SavedForm({1, 2, 3, 3, 27}),
       "kraft_sum <= 1 << kMaxLength"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    // In a child, so that its log line can be read and a crash would show.
    const testing::ChildResult r = testing::RunInChild([&] {
      size_t consumed = 1234;
      std::unique_ptr<HuffmanCode> code =
          HuffmanCode::Restore(c.bytes.data(), c.bytes.size(), &consumed);
      _exit(code == nullptr && consumed == 1234 ? 0 : 1);
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
    EXPECT_MESSAGE(r.err.find(c.failed_test) != std::string::npos, r.Describe());
  }
  // And in this process, without a child: nothing aborts.
  for (const Case& c : cases) {
    size_t consumed;
    EXPECT(HuffmanCode::Restore(c.bytes.data(), c.bytes.size(), &consumed) ==
           nullptr);
  }
}

TEST_CASE("Dump prints one line per symbol") {
  const testing::ChildResult r = testing::RunInChild([] {
    CodeWithLengths({1, 2, 12})->Dump("t");
    fflush(stdout);
  });
  EXPECT_EQ(r.out, "Table t:\n    0:  1 bits\n    1:  2 bits\n    2: 12 bits\n");
}

TEST_CASE("broken preconditions of Create stop the process") {
  const int32 counts[] = {1, 1, 1, 1, 1};
  const std::pair<int32, int32> low[] = {{-1, 1}};
  const std::pair<int32, int32> high[] = {{3, 1}};
  EXPECT_DEATH(HuffmanCode::Create(counts, -1, 3), "Check failed: N >= 0");
  EXPECT_DEATH(HuffmanCode::Create(counts, 5, 2),
               "Check failed: (unsigned int)N <= (1u<<max_length)");
  EXPECT_DEATH(HuffmanCode::Create(counts, 5, 28),
               "Check failed: max_length <= 27");
  EXPECT_DEATH(HuffmanCode::CreateFromFreqCountPairs(low, 1, 3, 5),
               "Check failed: symbol >= 0");
  EXPECT_DEATH(HuffmanCode::CreateFromFreqCountPairs(high, 1, 3, 5),
               "Check failed: symbol < num_symbols");
}

}  // namespace
