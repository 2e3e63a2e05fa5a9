#include "monitoring/telvaz/internal/counter.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using monitoring::telvaz::Counter;
using monitoring::telvaz::GenericCell;
using monitoring::telvaz::Metadata;

void Collect(std::vector<std::string>* texts, const GenericCell* cell) {
  texts->push_back(cell->DebugString());
}

// The value texts of every cell of the metric.
std::vector<std::string> CellTexts(const Counter<>& counter) {
  std::vector<std::string> texts;
  std::unique_ptr<Callback1<const GenericCell*>> collect(NewPermanentCallback(&Collect, &texts));
  counter.ApplyToEachCell(collect.get());
  return texts;
}

}  // namespace

TEST_CASE("a counter is cumulative whatever its metadata says") {
  std::unique_ptr<Counter<>> counter(
      Counter<>::New("/test/requests", Metadata("Requests.").SetFileAndLine("here.cc", 12)));
  EXPECT_EQ(counter->name(), "/test/requests");
  EXPECT(counter->metadata().IsCumulative());
  std::string description;
  EXPECT(counter->metadata().GetAnnotation("DESCRIPTION", &description));
  EXPECT_EQ(description, "Requests.");
  EXPECT_EQ(counter->metadata().GetFilename(), "here.cc");
  EXPECT_EQ(counter->metadata().GetLineNumber(), 12);
}

TEST_CASE("a counter adds its steps; a step of 0 leaves it as it is") {
  Counter<> counter("/test/steps", Metadata("Steps."));
  EXPECT_EQ(CellTexts(counter), std::vector<std::string>{"0"});
  counter.IncrementBy(256);
  counter.IncrementBy(0);
  counter.Increment();
  EXPECT_EQ(CellTexts(counter), std::vector<std::string>{"257"});
}

TEST_CASE("a negative step is fatal and names the metric") {
  Counter<> counter("/test/negative", Metadata("Negative."));
  EXPECT_DEATH(counter.IncrementBy(-1),
               "Negative increment for /test/negative: this is not allowed for cumulative "
               "metrics.");
}

TEST_CASE("increments from several threads add up exactly") {
  Counter<> counter("/test/threads", Metadata("Threads."));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 100000; ++i) counter.Increment();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(CellTexts(counter), std::vector<std::string>{"400000"});
}
