// The repeated fields of messages beside the standard containers doing the
// same work in the same run:
//   - RepeatedField<int32>::Add of 1M values vs vector::push_back;
//   - MergeFrom of 1M int64 into an empty field vs vector::insert;
//   - a string field cleared and refilled with 1,000 values of 40 bytes
//     vs a vector of strings, with heap allocations per cycle;
//   - RepeatedPtrField<Msg>::Add of 100k messages vs a vector of
//     unique_ptr, on the heap and on an arena.
// Every operation starts from an empty container and ends by freeing it,
// except the refill case, whose containers are reused as a message's are.
//
// Smoke mode (tools/bench.sh --smoke) uses small counts.
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/allocations.h"
#include "bench/harness.h"
#include "net/proto2/public/arena.h"
#include "net/proto2/public/repeated_field.h"

namespace {

// A message with arena construction, shaped as generated ones are: a
// virtual destructor, has-bits and a few scalar fields.
class Msg {
 public:
  typedef void ArenaConstructible_;
  typedef void DestructorSkippable_;

  Msg() = default;
  explicit Msg(proto2::Arena* arena) : arena_(arena) {}
  virtual ~Msg() = default;

  proto2::Arena* GetArenaNoVirtual() const { return arena_; }
  void Clear() {
    has_bits_ = 0;
    a_ = b_ = 0;
  }
  void MergeFrom(const Msg& from) {
    has_bits_ |= from.has_bits_;
    a_ = from.a_;
    b_ = from.b_;
  }
  void set_a(int32_t a) {
    a_ = a;
    has_bits_ |= 1;
  }
  int32_t a() const { return a_; }

 private:
  proto2::Arena* const arena_ = nullptr;
  uint32_t has_bits_ = 0;
  int32_t a_ = 0;
  int64_t b_ = 0;
};

void ScalarAdd(int count) {
  const std::string name = "RepeatedField<int32>::Add x" + std::to_string(count) +
                           " vs vector::push_back";
  bool ours_right = true, baseline_right = true;
  bench::Compare(
      name, 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          proto2::RepeatedField<int32_t> field;
          for (int k = 0; k < count; ++k) field.Add(k);
          ours_right = ours_right && field.Get(count - 1) == count - 1;
          bench::DoNotOptimize(field.data());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::vector<int32_t> v;
          for (int k = 0; k < count; ++k) v.push_back(k);
          baseline_right = baseline_right && v[count - 1] == count - 1;
          bench::DoNotOptimize(v.data());
        }
      });
  bench::ExpectSame(ours_right && baseline_right, "last values added");
}

void ScalarMerge(int count) {
  const std::string name = "RepeatedField<int64>::MergeFrom " + std::to_string(count) +
                           " into empty vs vector::insert";
  proto2::RepeatedField<int64_t> source;
  std::vector<int64_t> source_vector;
  for (int k = 0; k < count; ++k) {
    source.Add(k * 3);
    source_vector.push_back(k * 3);
  }
  bool same = true;
  bench::Compare(
      name, static_cast<int64_t>(count) * 8,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          proto2::RepeatedField<int64_t> field;
          field.MergeFrom(source);
          same = same && field.size() == count && field.Get(count - 1) == source_vector.back();
          bench::DoNotOptimize(field.data());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::vector<int64_t> v;
          v.insert(v.end(), source_vector.begin(), source_vector.end());
          bench::DoNotOptimize(v.data());
        }
      });
  bench::ExpectSame(same, "merged values");
}

void StringRefill(int count) {
  const std::string name = "RepeatedPtrField<string> Clear + " + std::to_string(count) +
                           " x Add()->assign(40 B) vs vector<string>";
  const std::string value(40, 'v');
  proto2::RepeatedPtrField<std::string> field;
  std::vector<std::string> v;
  const bench::Body ours = [&](int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      field.Clear();
      for (int k = 0; k < count; ++k) field.Add()->assign(value);
      bench::DoNotOptimize(field.data());
    }
  };
  const bench::Body baseline = [&](int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      v.clear();
      for (int k = 0; k < count; ++k) v.emplace_back(value);
      bench::DoNotOptimize(v.data());
    }
  };
  // The first cycle of each side fills its container; the count below is
  // of the cycles after it.
  ours(1);
  baseline(1);
  bench::CompareWithAllocations(name.c_str(), ours, baseline, 10);
  bench::ExpectSame(field.size() == count && v.size() == static_cast<size_t>(count) &&
                        field.Get(count - 1) == v.back(),
                    "refilled strings");
}

void MessageAdd(int count) {
  bool ours_right = true, baseline_right = true, arena_right = true;
  const bench::Body baseline = [&](int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      std::vector<std::unique_ptr<Msg>> v;
      for (int k = 0; k < count; ++k) {
        v.push_back(std::make_unique<Msg>());
        v.back()->set_a(k);
      }
      baseline_right = baseline_right && v.back()->a() == count - 1;
    }
  };
  bench::Compare(
      "RepeatedPtrField<Msg>::Add x" + std::to_string(count) + " vs vector<unique_ptr<Msg>>", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          proto2::RepeatedPtrField<Msg> field;
          for (int k = 0; k < count; ++k) field.Add()->set_a(k);
          ours_right = ours_right && field.Get(count - 1).a() == count - 1;
        }
      },
      baseline);
  bench::Compare(
      "RepeatedPtrField<Msg>::Add x" + std::to_string(count) +
          " on an arena vs vector<unique_ptr<Msg>>",
      0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          proto2::Arena arena;
          proto2::RepeatedPtrField<Msg> field(&arena);
          for (int k = 0; k < count; ++k) field.Add()->set_a(k);
          arena_right = arena_right && field.Get(count - 1).a() == count - 1;
        }
      },
      baseline);
  bench::ExpectSame(ours_right && arena_right && baseline_right, "last messages added");
}

}  // namespace

int main() {
  const bool smoke = bench::SmokeMode();
  ScalarAdd(smoke ? 1000 : 1000000);
  ScalarMerge(smoke ? 1000 : 1000000);
  StringRefill(smoke ? 10 : 1000);
  MessageAdd(smoke ? 1000 : 100000);
  return 0;
}
