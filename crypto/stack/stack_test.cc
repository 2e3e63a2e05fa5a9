#include "crypto/stack/stack.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "testing/test.h"

namespace {

// Elements are ints in a fixed array, so pointer identity and value order
// can be told apart.
int CompareInts(const void* a, const void* b) {
  int x = **static_cast<int* const*>(a);
  int y = **static_cast<int* const*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int CompareIntsDescending(const void* a, const void* b) { return CompareInts(b, a); }

std::vector<int> Values(const _STACK* sk) {
  std::vector<int> out;
  for (size_t i = 0; i < sk_num(sk); i++) {
    int* p = static_cast<int*>(sk_value(sk, i));
    out.push_back(p == nullptr ? -1 : *p);
  }
  return out;
}

_STACK* StackOf(stack_cmp_func comp, std::vector<void*> elements) {
  _STACK* sk = sk_new(comp);
  REQUIRE(sk != nullptr);
  for (void* p : elements) REQUIRE(sk_push(sk, p) != 0);
  return sk;
}

std::vector<int*> freed;
void RecordFree(void* p) { freed.push_back(static_cast<int*>(p)); }

TEST_CASE("a null stack reads as empty and accepts the release calls") {
  EXPECT_EQ(sk_num(nullptr), 0u);
  EXPECT(sk_value(nullptr, 0) == nullptr);
  EXPECT(sk_set(nullptr, 0, nullptr) == nullptr);
  EXPECT_EQ(sk_insert(nullptr, nullptr, 0), 0u);
  EXPECT(sk_delete(nullptr, 0) == nullptr);
  EXPECT(sk_delete_ptr(nullptr, nullptr) == nullptr);
  EXPECT_EQ(sk_find(nullptr, nullptr, nullptr), 0);
  EXPECT(sk_shift(nullptr) == nullptr);
  EXPECT(sk_pop(nullptr) == nullptr);
  EXPECT(sk_dup(nullptr) == nullptr);
  EXPECT_EQ(sk_is_sorted(nullptr), 1);
  sk_zero(nullptr);
  sk_sort(nullptr);
  sk_free(nullptr);
  sk_pop_free(nullptr, RecordFree);
}

TEST_CASE("a fresh stack has four slots and the fourth push doubles them first") {
  int v[4] = {0, 1, 2, 3};
  _STACK* sk = sk_new_null();
  REQUIRE(sk != nullptr);
  EXPECT_EQ(sk->num_alloc, 4u);
  EXPECT_EQ(sk_push(sk, &v[0]), 1u);
  EXPECT_EQ(sk_push(sk, &v[1]), 2u);
  EXPECT_EQ(sk_push(sk, &v[2]), 3u);
  EXPECT_EQ(sk->num_alloc, 4u);
  EXPECT_EQ(sk_push(sk, &v[3]), 4u);
  EXPECT_EQ(sk->num_alloc, 8u);
  EXPECT_EQ(Values(sk), (std::vector<int>{0, 1, 2, 3}));
  sk_free(sk);
}

TEST_CASE("insert places an element before an index and appends past the end") {
  int v[5] = {0, 1, 2, 3, 4};
  _STACK* sk = StackOf(nullptr, {&v[1], &v[3]});
  EXPECT_EQ(sk_insert(sk, &v[0], 0), 3u);
  EXPECT_EQ(sk_insert(sk, &v[2], 2), 4u);
  EXPECT_EQ(sk_insert(sk, &v[4], 99), 5u);
  EXPECT_EQ(Values(sk), (std::vector<int>{0, 1, 2, 3, 4}));
  sk_free(sk);
}

TEST_CASE("an insertion whose slot array cannot grow fails and changes nothing") {
  int v = 7;
  _STACK* sk = StackOf(nullptr, {&v});
  _STACK saved = *sk;
  // A capacity whose doubled and incremented sizes both overflow in bytes.
  sk->num_alloc = SIZE_MAX / sizeof(void*);
  sk->num = sk->num_alloc - 1;
  sk->sorted = 1;
  EXPECT_EQ(sk_insert(sk, &v, 0), 0u);
  EXPECT_EQ(sk->num, SIZE_MAX / sizeof(void*) - 1);
  EXPECT(sk->data == saved.data);
  EXPECT_EQ(sk->sorted, 1u);
  *sk = saved;
  sk_free(sk);
}

TEST_CASE("value and set answer null at index num and change nothing") {
  int v[3] = {0, 1, 2};
  _STACK* sk = StackOf(nullptr, {&v[0], &v[1]});
  sk->sorted = 1;
  EXPECT(sk_value(sk, 2) == nullptr);
  EXPECT(sk_set(sk, 2, &v[2]) == nullptr);
  EXPECT(sk_set(sk, 1, &v[2]) == &v[2]);
  EXPECT_EQ(sk->sorted, 1u);
  EXPECT_EQ(Values(sk), (std::vector<int>{0, 2}));
  sk_free(sk);
}

TEST_CASE("delete, delete_ptr, shift and pop remove one element and keep the order") {
  int v[4] = {0, 1, 2, 3};
  _STACK* sk = StackOf(nullptr, {&v[0], &v[1], &v[2], &v[1], &v[3]});
  sk->sorted = 1;
  EXPECT(sk_delete_ptr(sk, &v[1]) == &v[1]);  // the first of the two only
  EXPECT_EQ(Values(sk), (std::vector<int>{0, 2, 1, 3}));
  EXPECT(sk_delete(sk, 4) == nullptr);
  EXPECT(sk_delete(sk, 1) == &v[2]);
  EXPECT_EQ(sk->sorted, 1u);  // deletion keeps the flag
  EXPECT(sk_shift(sk) == &v[0]);
  EXPECT(sk_pop(sk) == &v[3]);
  EXPECT_EQ(Values(sk), (std::vector<int>{1}));
  EXPECT(sk_delete_ptr(sk, &v[0]) == nullptr);
  sk_zero(sk);
  EXPECT_EQ(sk_num(sk), 0u);
  EXPECT(sk_shift(sk) == nullptr);
  EXPECT(sk_pop(sk) == nullptr);
  sk_free(sk);
}

TEST_CASE("find without a comparison function looks for the pointer itself") {
  int v[3] = {5, 5, 6};
  _STACK* sk = StackOf(nullptr, {&v[0], nullptr, &v[1]});
  size_t index = 99;
  EXPECT_EQ(sk_find(sk, &index, &v[1]), 1);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(sk_find(sk, &index, nullptr), 1);  // a null element is found
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(sk_find(sk, nullptr, &v[2]), 0);  // same value, other pointer
  EXPECT_EQ(sk_is_sorted(sk), 0);
  sk_free(sk);
}

TEST_CASE("find with a comparison function sorts and reports the lowest equal index") {
  int v[6] = {4, 2, 4, 9, 4, 1};
  _STACK* sk = StackOf(CompareInts, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]});
  EXPECT_EQ(sk_is_sorted(sk), 0);
  int key = 4;
  size_t index = 99;
  EXPECT_EQ(sk_find(sk, &index, &key), 1);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(Values(sk), (std::vector<int>{1, 2, 4, 4, 4, 9}));
  EXPECT_EQ(sk_is_sorted(sk), 1);
  int absent = 3;
  EXPECT_EQ(sk_find(sk, &index, &absent), 0);
  EXPECT_EQ(index, 2u);
  sk_free(sk);
}

TEST_CASE("find with a comparison function reports a null key as absent") {
  int v = 1;
  _STACK* sk = StackOf(CompareInts, {&v});
  REQUIRE(sk_push(sk, nullptr) != 0);
  EXPECT_EQ(sk_find(sk, nullptr, nullptr), 0);
  EXPECT_EQ(sk_num(sk), 2u);
  sk_free(sk);
}

TEST_CASE("the sorted flag: set by sorting, cleared by insertion, zeroing and a new order") {
  int v[3] = {3, 1, 2};
  _STACK* sk = StackOf(CompareInts, {&v[0], &v[1], &v[2]});
  sk_sort(sk);
  EXPECT_EQ(Values(sk), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sk_is_sorted(sk), 1);
  EXPECT((sk_set_cmp_func(sk, CompareInts) == CompareInts));
  EXPECT_EQ(sk_is_sorted(sk), 1);  // the same function keeps it
  EXPECT((sk_set_cmp_func(sk, CompareIntsDescending) == CompareInts));
  EXPECT_EQ(sk_is_sorted(sk), 0);
  sk_sort(sk);
  EXPECT_EQ(Values(sk), (std::vector<int>{3, 2, 1}));
  REQUIRE(sk_push(sk, &v[1]) != 0);  // appending clears it as well
  EXPECT_EQ(sk_is_sorted(sk), 0);
  sk_sort(sk);
  sk_zero(sk);
  EXPECT_EQ(sk_is_sorted(sk), 0);
  sk_free(sk);
}

TEST_CASE("dup copies the pointers, the order, the flag and the capacity") {
  int v[5] = {0, 1, 2, 3, 4};
  _STACK* sk = StackOf(CompareInts, {&v[4], &v[3], &v[2], &v[1], &v[0]});
  sk_sort(sk);
  _STACK* copy = sk_dup(sk);
  REQUIRE(copy != nullptr);
  EXPECT((copy->comp == CompareInts));
  EXPECT_EQ(copy->num_alloc, sk->num_alloc);
  EXPECT_EQ(copy->sorted, 1u);
  for (size_t i = 0; i < 5; i++) EXPECT(sk_value(copy, i) == sk_value(sk, i));
  REQUIRE(sk_push(copy, &v[0]) != 0);
  EXPECT_EQ(sk_num(sk), 5u);
  sk_free(copy);
  sk_free(sk);
}

TEST_CASE("pop_free releases the non-null elements in index order, then the stack") {
  int v[3] = {0, 1, 2};
  _STACK* sk = StackOf(nullptr, {&v[2], nullptr, &v[0], &v[1]});
  freed.clear();
  sk_pop_free(sk, RecordFree);
  EXPECT_EQ(freed, (std::vector<int*>{&v[2], &v[0], &v[1]}));
}

struct CopyLog {
  int calls = 0;
  int fail_at = 0;  // the call that fails; 0 for none
} copy_log;

void* CopyString(void* p) {
  if (++copy_log.calls == copy_log.fail_at) return nullptr;
  return new std::string(*static_cast<std::string*>(p));
}

std::vector<std::string> freed_copies;
void FreeString(void* p) {
  std::string* s = static_cast<std::string*>(p);
  freed_copies.push_back(*s);
  delete s;
}

TEST_CASE("deep_copy copies every non-null element and keeps null slots") {
  std::string a = "a", b = "b";
  _STACK* sk = StackOf(nullptr, {&a, nullptr, &b});
  copy_log = CopyLog{};
  _STACK* copy = sk_deep_copy(sk, CopyString, FreeString);
  REQUIRE(copy != nullptr);
  EXPECT_EQ(sk_num(copy), 3u);
  EXPECT(sk_value(copy, 1) == nullptr);
  EXPECT(sk_value(copy, 0) != &a);
  EXPECT_EQ(*static_cast<std::string*>(sk_value(copy, 2)), "b");
  freed_copies.clear();
  sk_pop_free(copy, FreeString);
  EXPECT_EQ(freed_copies, (std::vector<std::string>{"a", "b"}));
  EXPECT(sk_value(sk, 0) == &a);
  sk_free(sk);
}

TEST_CASE("deep_copy failing on the third element frees exactly the two copies made") {
  std::string s[4] = {"a", "b", "c", "d"};
  _STACK* sk = StackOf(nullptr, {&s[0], nullptr, &s[1], &s[2], &s[3]});
  copy_log = CopyLog{0, 3};
  freed_copies.clear();
  EXPECT(sk_deep_copy(sk, CopyString, FreeString) == nullptr);
  EXPECT_EQ(freed_copies, (std::vector<std::string>{"a", "b"}));
  EXPECT(sk_value(sk, 3) == &s[2]);  // the source is untouched
  sk_free(sk);
}

struct widget {
  int id;
};
DEFINE_STACK_OF(widget)

TEST_CASE("a typed stack is a view of the one stack record") {
  widget w[2] = {{1}, {2}};
  stack_st_widget* sk = sk_widget_new_null();
  REQUIRE(sk != nullptr);
  EXPECT_EQ(sk_widget_push(sk, &w[0]), 1u);
  EXPECT_EQ(sk_widget_push(sk, &w[1]), 2u);
  EXPECT_EQ(sk_widget_num(sk), 2u);
  EXPECT_EQ(sk_widget_value(sk, 1)->id, 2);
  EXPECT(sk_widget_value(sk, 2) == nullptr);
  EXPECT(sk_value(&sk->stack, 0) == &w[0]);
  sk_widget_free(sk);
}

}  // namespace
