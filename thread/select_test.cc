#include "thread/select.h"

#include <set>
#include <thread>

#include "base/current_time.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/time/clock.h"
#include "util/time/simulated_clock.h"

TEST_CASE("a notified event is ready at once; among ready cases either may win") {
  thread::PermanentEvent a, b;
  EXPECT_FALSE(a.HasBeenNotified());
  a.Notify();
  EXPECT(a.HasBeenNotified());
  EXPECT_EQ(thread::Select({b.OnEvent(), a.OnEvent()}), 1);
  b.Notify();
  std::set<int> seen;
  for (int i = 0; i < 200 && seen.size() < 2; ++i) {
    seen.insert(thread::Select({a.OnEvent(), b.OnEvent()}));
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST_CASE("polling never blocks and leaves nothing behind; a deadline gives -1") {
  {
    thread::PermanentEvent e;
    EXPECT_EQ(thread::SelectUntil(base::InfinitePast(), {e.OnEvent()}), -1);
    // Destroying the event checks that no state was left in its ring.
  }
  thread::PermanentEvent e;
  const base::Time start = base::Now();
  EXPECT_EQ(thread::SelectUntil(start + base::Milliseconds(30),
                                {e.OnEvent(), thread::NonSelectableCase()}),
            -1);
  EXPECT_GE(base::Now() - start, base::Milliseconds(30));
  EXPECT_EQ(thread::SelectUntil(util::Clock::RealClock(), base::Now() + base::Milliseconds(5),
                                {thread::NonSelectableCase()}),
            -1);
}

TEST_CASE("a waiting select wakes when its event is notified from another thread") {
  thread::PermanentEvent never, later;
  std::thread notifier([&later] {
    base::SleepFor(base::Milliseconds(20));
    later.Notify();
  });
  EXPECT_EQ(thread::Select({never.OnEvent(), later.OnEvent()}), 1);
  notifier.join();
}

TEST_CASE("a simulated clock's deadline is waited for on that clock") {
  util::SimulatedClock clock;
  thread::PermanentEvent e;
  int result = -2;
  std::thread waiter([&] {
    result = thread::SelectUntil(&clock, clock.TimeNow() + base::Seconds(60), {e.OnEvent()});
  });
  clock.WaitUntilThreadsAsleep(1);
  clock.AdvanceTime(base::Seconds(60));
  waiter.join();
  EXPECT_EQ(result, -1);

  thread::PermanentEvent f;
  std::thread picker([&] {
    result = thread::SelectUntil(&clock, clock.TimeNow() + base::Seconds(60), {f.OnEvent()});
  });
  clock.WaitUntilThreadsAsleep(1);
  f.Notify();
  picker.join();
  EXPECT_EQ(result, 0);
}

TEST_CASE("select misuse is fatal") {
  EXPECT_DEATH(thread::Select({}), "No cases provided");
  EXPECT_DEATH(
      {
        thread::PermanentEvent e;
        e.Notify();
        e.Notify();
      },
      "Check failed: !notified_ Notify() method called more than once for PermanentEvent object ");
}

TEST_CASE("the shift register of Rand32 never sticks at one value") {
  std::set<uint32_t> values;
  for (int i = 0; i < 100; ++i) values.insert(thread::Rand32());
  EXPECT_GT(values.size(), 90u);
}

TEST_CASE("channel matching pairs a reader and a writer of different selects") {
  using thread::internal::CaseState;
  using thread::internal::ChannelWaiterState;
  using thread::internal::Selector;
  Selector reader_sel, writer_sel;
  thread::NonSelectable none;
  bool open = true;
  CaseState reader, writer, own_writer;
  reader.c = thread::Case{&none, nullptr, &open};
  reader.index = 2;
  reader.sel = &reader_sel;
  writer.c = thread::Case{&none, nullptr, nullptr};
  writer.index = 0;
  writer.sel = &writer_sel;
  own_writer = writer;
  own_writer.sel = &reader_sel;

  ChannelWaiterState channel;
  thread::internal::PushBack(&channel.readers, &reader);
  CaseState* matched = nullptr;
  // A select never matches its own send with its own receive.
  EXPECT_FALSE(channel.GetMatchingReader(&own_writer, &matched));
  REQUIRE(channel.GetMatchingReader(&writer, &matched));
  EXPECT_EQ(matched, &reader);
  // Both selectors stay locked for the transfer; releasing picks the reader.
  channel.UnlockAndReleaseReader(&reader);
  writer_sel.mu.Unlock();
  EXPECT_EQ(reader_sel.picked, 2);
  EXPECT(channel.readers == nullptr);

  // Closing wakes the waiting readers with the channel marked closed.
  Selector late_sel;
  CaseState late = reader;
  late.sel = &late_sel;
  late.prev = late.next = nullptr;
  thread::internal::PushBack(&channel.readers, &late);
  channel.CloseAndReleaseReaders();
  EXPECT_FALSE(open);
  EXPECT_EQ(late_sel.picked, 2);
  EXPECT(channel.readers == nullptr);
}
