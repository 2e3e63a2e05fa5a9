#include "net/base/bandwidth_limit.h"

#include <memory>
#include <thread>
#include <vector>

#include "base/time/time.h"
#include "file/bandwidthlimit/ratelimit.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"
#include "util/time/simulated_clock.h"

namespace {

// The smallest concrete throttle: a fixed rate, no waiting.
class FixedLimit : public BandwidthLimit {
 public:
  explicit FixedLimit(bool log_events) : BandwidthLimit(log_events) {}
  int64 bandwidth() const override { return 1000; }
};

// A base whose Throttle and ComputeDelay are not replaced.
class BareLimit : public BandwidthLimit {
 public:
  int64 bandwidth() const override { return 0; }
};

// Installs a simulated wall clock for the test's duration.
class ScopedClock {
 public:
  ScopedClock() {
    clock_.SetTime(base::FromUnixSeconds(1700000000));
    current_ = &clock_;
    bandwidth_limit_internal::SetNowForTesting(&Now);
  }
  ~ScopedClock() {
    bandwidth_limit_internal::SetNowForTesting(nullptr);
    current_ = nullptr;
  }
  util::SimulatedClock* get() { return &clock_; }

 private:
  static base::Time Now() { return current_->TimeNow(); }

  static util::SimulatedClock* current_;
  util::SimulatedClock clock_;
};

util::SimulatedClock* ScopedClock::current_ = nullptr;

TEST_CASE("CleanUpRate takes the smaller of the rate and copy_bwlimit KiB, each when positive") {
  const int64 kMax = kint64max;
  struct Case {
    int64 flag, rate, expected;
  } cases[] = {
      {0, 0, kMax},
      {500, 1000000, 512000},
      {500, 100000, 100000},
      {500, 0, 512000},
      {500, -3, 512000},
      {0, 77, 77},
      {-5, -1, kMax},
      {-5, 10, 10},
      // A flag whose bytes would not fit an int64 is no cap.
      {kMax / 1024, 0, kMax / 1024 * 1024},
      {kMax / 1024 + 1, 0, kMax},
      {kMax, 12345, 12345},
  };
  const int64 saved = FLAGS_copy_bwlimit;
  FixedLimit limit(false);
  for (const Case& c : cases) {
    CAPTURE(c.flag);
    CAPTURE(c.rate);
    FLAGS_copy_bwlimit = c.flag;
    EXPECT_EQ(limit.CleanUpRate(c.rate), c.expected);
  }
  FLAGS_copy_bwlimit = saved;
}

TEST_CASE("events are queued only when asked for, stamped with the time since the last one") {
  ScopedClock clock;
  FixedLimit quiet(false);
  quiet.AddEvent(BandwidthLimitEvent::COPY, BandwidthLimitEvent::READ, 10);
  EXPECT(quiet.GetEvent() == nullptr);

  FixedLimit logged(true);
  EXPECT(logged.GetEvent() == nullptr);
  clock.get()->AdvanceTime(base::Seconds(5));
  logged.AddEvent(BandwidthLimitEvent::COPY, BandwidthLimitEvent::READ, 100);
  clock.get()->AdvanceTime(base::Seconds(1));
  logged.AddEvent(BandwidthLimitEvent::COPY, BandwidthLimitEvent::WRITE, 200);
  clock.get()->AdvanceTime(base::Milliseconds(250));
  logged.AddEvent(BandwidthLimitEvent::COPY, BandwidthLimitEvent::START, 0);
  clock.get()->AdvanceTime(base::Seconds(2));
  logged.AddEvent(BandwidthLimitEvent::COPY, BandwidthLimitEvent::WRITE_ERROR, 7);
  struct Expected {
    BandwidthLimitEvent::EventType type;
    int64 bytes;
    double duration;
  } expected[] = {
      {BandwidthLimitEvent::READ, 100, 5.0},  // since the construction
      {BandwidthLimitEvent::WRITE, 200, 1.0},
      {BandwidthLimitEvent::START, 0, 0.0},  // a start always lasts 0
      {BandwidthLimitEvent::WRITE_ERROR, 7, 2.0},  // measured from the start
  };
  for (const Expected& e : expected) {
    std::unique_ptr<BandwidthLimitEvent> event(logged.GetEvent());
    REQUIRE(event != nullptr);
    EXPECT_EQ(event->context, BandwidthLimitEvent::COPY);
    EXPECT_EQ(event->type, e.type);
    EXPECT_EQ(event->bytes, e.bytes);
    EXPECT_EQ(event->duration, doctest::Approx(e.duration).epsilon(1e-9));
  }
  EXPECT(logged.GetEvent() == nullptr);
  // Events left in the queue go with the throttle.
  logged.AddEvent(BandwidthLimitEvent::COPY, BandwidthLimitEvent::READ, 1);

  EXPECT_EQ(BandwidthLimit::Now(), 1700000000 + 8);
}

TEST_CASE("event names and text") {
  struct Case {
    int context, type;
    const char* context_name;
    const char* type_name;
  } cases[] = {
      {1, 0, "copy", "start"},       {1, 1, "copy", "read"},     {1, 2, "copy", "read error"},
      {1, 3, "copy", "write"},       {1, 4, "copy", "write error"}, {0, 5, "unknown", "unknown"},
      {2, -1, "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.type);
    const auto context = static_cast<BandwidthLimitEvent::EventContext>(c.context);
    const auto type = static_cast<BandwidthLimitEvent::EventType>(c.type);
    EXPECT_EQ(std::string(BandwidthLimitEvent::GetEventContextName(context)), c.context_name);
    EXPECT_EQ(std::string(BandwidthLimitEvent::GetEventTypeName(type)), c.type_name);
  }
  const BandwidthLimitEvent read{BandwidthLimitEvent::COPY, BandwidthLimitEvent::READ, 4096, 1.5};
  EXPECT_EQ(read.DebugString(), "Context: copy; Type: read; Bytes: 4096; Duration: 1.500000");
  // Whatever locale the process has chosen.
  const testing::ChildResult child = testing::RunInChild([&] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    _exit(read.DebugString() == "Context: copy; Type: read; Bytes: 4096; Duration: 1.500000"
              ? 0
              : 3);
  });
  EXPECT_MESSAGE((child.exited && child.exit_code == 0), child.Describe());
}

TEST_CASE("the base has no rate: Throttle and ComputeDelay are fatal, Done does nothing") {
  BareLimit bare;
  bare.Done();
  EXPECT_DEATH(bare.Throttle(10), "Throttle not implemented.");
  EXPECT_DEATH(bare.ComputeDelay(10), "ComputeDelay not implemented.");
}

TEST_CASE("a transfer thread adds events while a reporting thread drains them") {
  FixedLimit limit(true);
  const int kEvents = 2000;
  std::thread transfer([&] {
    for (int i = 0; i < kEvents; ++i) {
      limit.AddEvent(BandwidthLimitEvent::COPY, BandwidthLimitEvent::WRITE, i);
    }
  });
  std::vector<int64> seen;
  while (static_cast<int>(seen.size()) < kEvents) {
    std::unique_ptr<BandwidthLimitEvent> event(limit.GetEvent());
    if (event != nullptr) seen.push_back(event->bytes);
  }
  transfer.join();
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i);
}

}  // namespace
