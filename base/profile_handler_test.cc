#include "base/profile_handler.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

// The tick source is a process-wide singleton that reads the environment
// once, so every case runs in a forked child that has never touched it and
// reports what it saw on stdout.

namespace {

volatile sig_atomic_t ticks = 0;

void CountTick(int, siginfo_t*, void*, void*) { ticks = ticks + 1; }

void ClearProfilingEnvironment() {
  unsetenv("CPUPROFILE_FREQUENCY");
  unsetenv("FREQUENCY");
  unsetenv("CPUPROFILE_REALTIME");
}

bool TimerRunning(int which) {
  itimerval t;
  getitimer(which, &t);
  return t.it_value.tv_sec != 0 || t.it_value.tv_usec != 0;
}

long TimerInterval(int which) {
  itimerval t;
  getitimer(which, &t);
  return t.it_interval.tv_sec * 1000000L + t.it_interval.tv_usec;
}

bool HandlerInstalled(int signo) {
  struct sigaction sa;
  sigaction(signo, nullptr, &sa);
  return sa.sa_handler != SIG_IGN && sa.sa_handler != SIG_DFL;
}

void BurnCpuUntilTicks(int wanted) {
  const time_t give_up = time(nullptr) + 20;
  volatile unsigned long sink = 0;
  while (ticks < wanted && time(nullptr) < give_up) {
    for (int i = 0; i < 100000; i++) sink = sink + i;
  }
}

void ForeignHandler(int) {}

}  // namespace

TEST_CASE("the tick frequency comes from CPUPROFILE_FREQUENCY or FREQUENCY") {
  struct Case {
    const char* cpuprofile_frequency;  // null: unset
    const char* frequency;             // null: unset
    int expected;
  };
  const Case cases[] = {
      {"250", nullptr, 250},  {"10000", nullptr, 4000}, {"4000", nullptr, 4000},
      {"250x", nullptr, 100}, {"0", nullptr, 100},      {"-5", nullptr, 100},
      {"", nullptr, 100},     {nullptr, "50", 50},      {"20", "50", 20},
      {nullptr, nullptr, 100},
  };
  for (const Case& c : cases) {
    CAPTURE(c.cpuprofile_frequency ? c.cpuprofile_frequency : "(unset)");
    CAPTURE(c.frequency ? c.frequency : "(unset)");
    const testing::ChildResult r = testing::RunInChild([&] {
      ClearProfilingEnvironment();
      if (c.cpuprofile_frequency) setenv("CPUPROFILE_FREQUENCY", c.cpuprofile_frequency, 1);
      if (c.frequency) setenv("FREQUENCY", c.frequency, 1);
      ProfileHandlerState state;
      ProfileHandlerGetState(&state);
      ProfileHandlerRegisterThread();
      ProfileHandlerToken* token = ProfileHandlerRegisterCallback(CountTick, nullptr);
      printf("%d %d %ld", state.frequency, state.allowed ? 1 : 0,
             TimerInterval(ITIMER_PROF));
      ProfileHandlerUnregisterCallback(token);
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    char expected[64];
    snprintf(expected, sizeof(expected), "%d 1 %d", c.expected, 1000000 / c.expected);
    EXPECT(r.out == expected);
  }
}

TEST_CASE("ticks of the CPU timer reach the callbacks and are counted") {
  const testing::ChildResult r = testing::RunInChild([] {
    ClearProfilingEnvironment();
    setenv("CPUPROFILE_FREQUENCY", "1000", 1);
    ProfileHandlerRegisterThread();
    ProfileHandlerToken* token = ProfileHandlerRegisterCallback(CountTick, nullptr);
    const bool installed = HandlerInstalled(SIGPROF);
    BurnCpuUntilTicks(5);
    ProfileHandlerState state;
    ProfileHandlerGetState(&state);
    ProfileHandlerUnregisterCallback(token);
    printf("installed=%d ticks>=5:%d interrupts>=ticks:%d callbacks=%d after=%d",
           installed ? 1 : 0, ticks >= 5 ? 1 : 0,
           state.interrupts >= 5 ? 1 : 0, state.callback_count,
           HandlerInstalled(SIGPROF) ? 1 : 0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "installed=1 ticks>=5:1 interrupts>=ticks:1 callbacks=1 after=0");
}

TEST_CASE("CPUPROFILE_REALTIME ticks by the real-time timer and SIGALRM") {
  const testing::ChildResult r = testing::RunInChild([] {
    ClearProfilingEnvironment();
    setenv("CPUPROFILE_REALTIME", "1", 1);
    setenv("CPUPROFILE_FREQUENCY", "1000", 1);
    ProfileHandlerRegisterThread();
    ProfileHandlerToken* token = ProfileHandlerRegisterCallback(CountTick, nullptr);
    const bool alarm_installed = HandlerInstalled(SIGALRM);
    const bool prof_installed = HandlerInstalled(SIGPROF);
    const bool real_running = TimerRunning(ITIMER_REAL);
    const bool prof_running = TimerRunning(ITIMER_PROF);
    const time_t give_up = time(nullptr) + 20;
    while (ticks < 3 && time(nullptr) < give_up) {
      timespec ms = {0, 1000000};
      nanosleep(&ms, nullptr);
    }
    ProfileHandlerUnregisterCallback(token);
    printf("%d %d %d %d %d", alarm_installed ? 1 : 0, prof_installed ? 1 : 0,
           real_running ? 1 : 0, prof_running ? 1 : 0, ticks >= 3 ? 1 : 0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "1 0 1 0 1");
}

TEST_CASE("a wall-clock tick that comes before any callback does not stop the timer") {
  const testing::ChildResult r = testing::RunInChild([] {
    ClearProfilingEnvironment();
    setenv("CPUPROFILE_REALTIME", "1", 1);
    setenv("CPUPROFILE_FREQUENCY", "1000", 1);
    ProfileHandlerRegisterThread();
    // Several ticks fall due while no handler is installed.
    timespec pause = {0, 20 * 1000000};
    while (nanosleep(&pause, &pause) != 0) {
    }
    ProfileHandlerToken* token = ProfileHandlerRegisterCallback(CountTick, nullptr);
    const bool real_running = TimerRunning(ITIMER_REAL);
    const time_t give_up = time(nullptr) + 20;
    while (ticks < 3 && time(nullptr) < give_up) {
      timespec ms = {0, 1000000};
      nanosleep(&ms, nullptr);
    }
    ProfileHandlerUnregisterCallback(token);
    printf("running=%d ticks>=3:%d", real_running ? 1 : 0, ticks >= 3 ? 1 : 0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "running=1 ticks>=3:1");
}

TEST_CASE("a foreign SIGPROF handler disables profiling for good") {
  const testing::ChildResult r = testing::RunInChild([] {
    ClearProfilingEnvironment();
    setenv("CPUPROFILE_FREQUENCY", "250", 1);
    signal(SIGPROF, ForeignHandler);
    ProfileHandlerRegisterThread();
    ProfileHandlerToken* token = ProfileHandlerRegisterCallback(CountTick, nullptr);
    ProfileHandlerState state;
    ProfileHandlerGetState(&state);
    struct sigaction sa;
    sigaction(SIGPROF, nullptr, &sa);
    printf("allowed=%d frequency=%d callbacks=%d foreign_kept=%d timer=%d",
           state.allowed ? 1 : 0, state.frequency, state.callback_count,
           sa.sa_handler == ForeignHandler ? 1 : 0, TimerRunning(ITIMER_PROF) ? 1 : 0);
    ProfileHandlerUnregisterCallback(token);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "allowed=0 frequency=250 callbacks=1 foreign_kept=1 timer=0");
  EXPECT(r.err.find("Disabling profiler because SIGPROF handler is already in use.") !=
        std::string::npos);
}

TEST_CASE("a process-wide timer is shared and runs only while callbacks exist") {
  const testing::ChildResult r = testing::RunInChild([] {
    ClearProfilingEnvironment();
    ProfileHandlerRegisterThread();
    const bool after_first = TimerRunning(ITIMER_PROF);
    pthread_t t;
    pthread_create(
        &t, nullptr, [](void*) -> void* {
          ProfileHandlerRegisterThread();
          return nullptr;
        },
        nullptr);
    pthread_join(t, nullptr);
    const bool after_second = TimerRunning(ITIMER_PROF);
    ProfileHandlerToken* token = ProfileHandlerRegisterCallback(CountTick, nullptr);
    const bool with_callback = TimerRunning(ITIMER_PROF);
    ProfileHandlerUnregisterCallback(token);
    const bool after_unregister = TimerRunning(ITIMER_PROF);
    printf("%d %d %d %d", after_first, after_second, with_callback, after_unregister);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "1 0 1 0");
}

TEST_CASE("ProfileHandlerReset drops every callback and ignores the signal") {
  const testing::ChildResult r = testing::RunInChild([] {
    ClearProfilingEnvironment();
    ProfileHandlerRegisterCallback(CountTick, nullptr);
    ProfileHandlerRegisterCallback(CountTick, nullptr);
    ProfileHandlerReset();
    ProfileHandlerState state;
    ProfileHandlerGetState(&state);
    printf("%d %d", state.callback_count, HandlerInstalled(SIGPROF) ? 1 : 0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "0 0");
}

TEST_CASE("unregistering a token twice is fatal") {
  EXPECT_DEATH(
      {
        ClearProfilingEnvironment();
        ProfileHandlerToken* token = ProfileHandlerRegisterCallback(CountTick, nullptr);
        ProfileHandlerUnregisterCallback(token);
        ProfileHandlerUnregisterCallback(token);
      },
      "Invalid token");
}
