#include "util/vorl/array_slice.h"

#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/inlined_vector.h"

namespace {

using vorl::ArraySlice;
using vorl::MutableArraySlice;

// A container with the shape of a repeated message field: a pointer
// array and an int count.
struct Message {
  int id;
};
class RepeatedPointers {
 public:
  void Add(Message* m) { items_.push_back(m); }
  Message* const* data() const { return items_.empty() ? nullptr : items_.data(); }
  int size() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<Message*> items_;
};

double Sum(ArraySlice<double> values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum;
}

static_assert(sizeof(ArraySlice<int>) == 2 * sizeof(void*));
static_assert(sizeof(MutableArraySlice<double>) == 2 * sizeof(void*));
static_assert(!std::is_constructible_v<ArraySlice<int>, std::vector<long>>);
static_assert(!std::is_constructible_v<ArraySlice<Message*>, ArraySlice<const Message*>>);
static_assert(!std::is_constructible_v<MutableArraySlice<int>, const std::vector<int>*>);

TEST_CASE("a default slice is empty with a null pointer") {
  const ArraySlice<int> s;
  EXPECT_EQ(s.size(), 0u);
  EXPECT_EQ(s.length(), 0u);
  EXPECT(s.empty());
  EXPECT(s.data() == nullptr);
  EXPECT(s.begin() == s.end());
  const MutableArraySlice<int> m;
  EXPECT_EQ(m.size(), 0u);
  EXPECT(m.begin() == m.end());
}

TEST_CASE("a slice views every source it can be made from") {
  const std::vector<double> vec = {1, 2, 3.5};
  EXPECT_EQ(Sum(vec), 6.5);
  EXPECT_EQ(Sum({4.0, 0.5}), 4.5);
  const double array[3] = {1, 1, 1};
  EXPECT_EQ(Sum(array), 3);
  EXPECT_EQ(Sum(ArraySlice<double>(vec.data() + 1, 2)), 5.5);
  vorl::InlinedVector<double, 2> inl{0.25, 0.25, 0.5};
  EXPECT_EQ(Sum(inl), 1.0);
  const ArraySlice<double> from_inlined(inl);
  EXPECT(from_inlined.data() == inl.data());
  const std::array<double, 2> std_array = {7, 8};
  EXPECT_EQ(Sum(std_array), 15);
  const ArraySlice<double> copy = from_inlined;
  EXPECT_EQ(copy.size(), 3u);

  const char* words[5] = {"a", "bb", "ccc", "dd", "e"};
  const ArraySlice<const char*> word_slice(words);
  EXPECT_EQ(word_slice.length(), 5u);
  EXPECT_EQ(std::string(word_slice[2]), "ccc");
}

TEST_CASE("empty containers give empty slices whatever their data pointer") {
  const std::vector<int> empty_vector;
  EXPECT_EQ(ArraySlice<int>(empty_vector).size(), 0u);
  const RepeatedPointers empty_field;
  const ArraySlice<const Message*> s(empty_field);
  EXPECT(s.empty());
}

TEST_CASE("pointer slices add const to their elements but never remove it") {
  Message a{1}, b{2};
  RepeatedPointers field;
  field.Add(&a);
  field.Add(&b);
  const ArraySlice<const Message*> from_field(field);
  EXPECT_EQ(from_field.size(), 2u);
  EXPECT_EQ(from_field[1]->id, 2);

  std::vector<Message*> vec = {&b, &a};
  const ArraySlice<Message*> plain(vec);
  const ArraySlice<const Message*> constified(plain);
  EXPECT(static_cast<const void*>(constified.data()) == static_cast<const void*>(plain.data()));
  EXPECT_EQ(constified.size(), plain.size());
  EXPECT_EQ(constified.front()->id, 2);
}

TEST_CASE("a mutable slice writes through to the viewed elements") {
  std::vector<double> vec = {1, 2, 3};
  const MutableArraySlice<double> m(&vec);
  m[0] = 10;
  m.at(2) = 30;
  EXPECT_EQ(vec, (std::vector<double>{10, 2, 30}));
  for (double& d : m) d += 1;
  EXPECT_EQ(vec[1], 3);

  vorl::InlinedVector<int, 4> inl{1, 2};
  MutableArraySlice<int> from_inlined(&inl);
  from_inlined[1] = 5;
  EXPECT_EQ(inl[1], 5);
  EXPECT(from_inlined.data() == inl.data());
  from_inlined.clear();
  EXPECT_EQ(from_inlined.size(), 0u);
  EXPECT(from_inlined.data() == nullptr);
  EXPECT_EQ(inl[1], 5);

  int one[1] = {4};
  MutableArraySlice<int> single(one);
  single[0] = 9;
  EXPECT_EQ(one[0], 9);
  MutableArraySlice<int> counted(one, 1);
  EXPECT_EQ(counted.at(0), 9);
}

TEST_CASE("front and at check the length") {
  const ArraySlice<int> empty;
  EXPECT_DEATH(empty.front(), "Check failed: length_ > 0 (0 vs. 0) ");
  std::vector<int> vec = {1, 2, 3};
  const MutableArraySlice<int> m(&vec);
  EXPECT_EQ(m.at(2), 3);
  EXPECT_DEATH(m.at(3), "Check failed: i < length_ (3 vs. 3) ");
  EXPECT_EQ(ArraySlice<int>(vec).front(), 1);
}

}  // namespace
