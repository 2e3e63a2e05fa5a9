#include "webutil/url/intern_table.h"

#include <string>
#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("Equal texts are interned once and share one data pointer") {
  for (bool thread_safe : {false, true}) {
    CAPTURE(thread_safe);
    InternTable table(128, thread_safe);
    std::string first = "example";
    const StringPiece a = table.InternStringPiece(first);
    first[0] = 'X';  // the table holds its own copy
    const StringPiece b = table.InternStringPiece(std::string("example"));
    EXPECT(a.data() == b.data());
    EXPECT_EQ(a, "example");
    EXPECT(table.FindStringPiece("example").data() == a.data());
    // Same length, other bytes; other length.
    EXPECT(table.FindStringPiece("exampla").data() == nullptr);
    EXPECT(table.FindStringPiece("examples").data() == nullptr);
    EXPECT(table.FindStringPiece("never").data() == nullptr);
    EXPECT(table.InternStringPiece("other").data() != a.data());
    EXPECT_EQ(table.num_intern_calls(), 3);
    EXPECT_EQ(table.num_strings(), 2);
  }
}

TEST_CASE("The empty text interns as a view at the table's address") {
  InternTable table(128, false);
  EXPECT(table.FindStringPiece("").data() == nullptr);
  EXPECT(table.FindEmptyString().data() == nullptr);
  const StringPiece empty = table.InternStringPiece("");
  EXPECT(empty.data() == reinterpret_cast<const char*>(&table));
  EXPECT(empty.empty());
  EXPECT(table.FindStringPiece("").data() == empty.data());
  table.InternStringPiece("");
  EXPECT_EQ(table.num_strings(), 1);
  EXPECT_EQ(table.num_intern_calls(), 2);
}

TEST_CASE("Many texts survive the table's growth") {
  InternTable table(64, false);
  std::vector<StringPiece> views;
  for (int i = 0; i < 2000; ++i) views.push_back(table.InternStringPiece("name" + std::to_string(i)));
  for (int i = 0; i < 2000; ++i) {
    const std::string text = "name" + std::to_string(i);
    EXPECT(table.FindStringPiece(text).data() == views[static_cast<size_t>(i)].data());
    EXPECT_EQ(views[static_cast<size_t>(i)], text);
  }
}

TEST_CASE("A thread-safe table interns from many threads") {
  InternTable table(256, true);
  std::vector<std::vector<const char*>> seen(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&table, &seen, t] {
      for (int i = 0; i < 200; ++i) {
        seen[t].push_back(table.InternStringPiece("k" + std::to_string(i)).data());
        table.FindStringPiece("k0");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 1; t < seen.size(); ++t) EXPECT(seen[t] == seen[0]);
  EXPECT_EQ(table.num_strings(), 200);
}

TEST_CASE("A frozen table refuses interning and finding") {
  InternTable table(128, false);
  table.InternStringPiece("x");
  table.Freeze();
  EXPECT_DEATH(table.InternStringPiece("y"), "Cannot 'intern' in a frozen InternTable");
  EXPECT_DEATH(table.FindStringPiece("x"), "Cannot 'find' in a frozen InternTable");
}

}  // namespace
