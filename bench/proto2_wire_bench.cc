// Message parse and serialise paths beside a memcpy of the same bytes:
//   - a message of 13 scalars, three 40-byte strings, a nested message and
//     100 packed int32 values, serialised into and parsed from an array;
//   - a 1 MB bytes field and 1 MB of packed fixed64 values, parsed.
// Messages are reused across iterations, as a server reuses its request
// objects, so that both sides copy into memory they already own.
//
// Smoke mode (tools/bench.sh --smoke) uses small inputs.
#include <string.h>

#include <string>

#include "bench/harness.h"
#include "net/proto2/internal/test_messages.h"

namespace {

using proto2::test::TestAll;

void FillTypical(TestAll* m) {
  m->set_i32(-12345);
  m->set_i64(1234567890123ll);
  m->set_u32(77);
  m->set_u64(~0ull >> 3);
  m->set_s32(-3);
  m->set_s64(-1000000);
  m->set_f32(0xdeadbeef);
  m->set_f64(0x0123456789abcdefull);
  m->set_sf32(-5);
  m->set_sf64(-6);
  m->set_fl(1.5f);
  m->set_db(2.25);
  m->set_b(true);
  m->set_str1(std::string(40, 'a'));
  m->set_str2(std::string(40, 'b'));
  m->set_str3(std::string(40, 'c'));
  m->mutable_nested()->set_id(42);
  m->mutable_nested()->set_name("nested name");
  for (int i = 0; i < 100; ++i) m->mutable_packed_i32()->Add(i * 37);
}

// Ours against a memcpy of bytes.size() bytes.
void CompareWithMemcpy(const std::string& name, const std::string& bytes,
                       const bench::Body& ours, const bench::Options& options) {
  std::string copy(bytes.size(), '\0');
  bench::Compare(
      name, static_cast<int64_t>(bytes.size()), ours,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          memcpy(&copy[0], bytes.data(), bytes.size());
          bench::ClobberMemory();
        }
      },
      options);
}

void TypicalCases(const bench::Options& options) {
  TestAll source;
  FillTypical(&source);
  const std::string bytes = source.SerializeAsString();
  std::string out(bytes.size(), '\0');
  CompareWithMemcpy(
      "serialise typical message to array vs memcpy", bytes,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          source.SerializeToArray(&out[0], static_cast<int>(out.size()));
          bench::ClobberMemory();
        }
      },
      options);
  bench::ExpectSame(out == bytes, "serialised bytes");

  TestAll parsed;
  CompareWithMemcpy(
      "parse typical message from array vs memcpy", bytes,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
        }
      },
      options);
  bench::ExpectSame(parsed.SerializeAsString() == bytes, "parsed message");
}

void LargeFieldCases(int size, const bench::Options& options) {
  TestAll blob;
  blob.set_str3(std::string(size, 'x'));
  const std::string blob_bytes = blob.SerializeAsString();
  TestAll parsed;
  CompareWithMemcpy(
      "parse bytes field vs memcpy", blob_bytes,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(
              parsed.ParseFromArray(blob_bytes.data(), static_cast<int>(blob_bytes.size())));
        }
      },
      options);
  bench::ExpectSame(parsed.str3().size() == static_cast<size_t>(size), "bytes field");

  TestAll fixed;
  for (int i = 0; i < size / 8; ++i) fixed.mutable_packed_f64()->Add(i * 0x9e3779b97f4a7c15ull);
  const std::string fixed_bytes = fixed.SerializeAsString();
  CompareWithMemcpy(
      "parse packed fixed64 vs memcpy", fixed_bytes,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(
              parsed.ParseFromArray(fixed_bytes.data(), static_cast<int>(fixed_bytes.size())));
        }
      },
      options);
  bench::ExpectSame(parsed.packed_f64().size() == size / 8, "packed fixed64 field");
}

}  // namespace

int main() {
  const bool smoke = bench::SmokeMode();
  bench::Options options;
  TypicalCases(options);
  LargeFieldCases(smoke ? 4096 : 1 << 20, options);
  return 0;
}
