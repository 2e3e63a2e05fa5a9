#include "util/priority/priority.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/priority/buffer_cache.h"
#include "util/priority/io_priority.h"

namespace util {
namespace {

TEST_CASE("out-of-range levels and classes are refused before any kernel call") {
  struct Case {
    int io_class;
    int level;
    const char* log;
  };
  const Case cases[] = {
      {IOPRIO_CLASS_BE, 8, "Requested I/O priority 8 is out of range [0-7]"},
      {IOPRIO_CLASS_BE, -1, "Requested I/O priority -1 is out of range [0-7]"},
      {4, 0, "Requested I/O priority class 4 cannot be used for setting io-priority"},
      {-1, 0, "Requested I/O priority class -1 cannot be used for setting io-priority"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.log);
    testing::LogLines log;
    EXPECT_FALSE(SetIOPriority(getpid(), static_cast<IOPriorityClass>(c.io_class), c.level));
    REQUIRE_EQ(log.lines().size(), 1u);  // not even the probe ran
    EXPECT_EQ(log.lines()[0], c.log);
  }
}

TEST_CASE("a thread's best-effort and idle priorities are set and read back") {
  REQUIRE(IOPriorityEnabled());
  std::thread worker([] {
    const int tid = GetTID();
    struct Case {
      IOPriorityClass io_class;
      int level;
    };
    const Case cases[] = {{IOPRIO_CLASS_BE, 3}, {IOPRIO_CLASS_BE, 7}, {IOPRIO_CLASS_IDLE, 0}};
    for (const Case& c : cases) {
      CAPTURE(c.level);
      REQUIRE(SetThreadIOPriority(c.io_class, c.level));
      IOPriorityClass io_class = IOPRIO_CLASS_NONE;
      int level = -1;
      REQUIRE(GetIOPriority(tid, &io_class, &level));
      EXPECT_EQ(io_class, c.io_class);
      if (c.io_class == IOPRIO_CLASS_BE) EXPECT_EQ(level, c.level);
      int only_level = -1;
      EXPECT(GetIOPriority(tid, nullptr, &only_level));
      EXPECT_EQ(only_level, level);
    }
    EXPECT(GetIOPriority(tid, nullptr, nullptr));
  });
  worker.join();
}

TEST_CASE("with use_io_priority off nothing is set or read, and that is logged once") {
  testing::LogLines log;
  FLAGS_use_io_priority = false;
  IOPriorityClass io_class = IOPRIO_CLASS_RT;
  int level = 42;
  EXPECT_FALSE(GetIOPriority(getpid(), &io_class, &level));
  EXPECT_EQ(io_class, IOPRIO_CLASS_RT);
  EXPECT_EQ(level, 42);
  EXPECT_FALSE(SetProcessIOPriority(IOPRIO_CLASS_BE, 4));
  EXPECT_FALSE(IOPriorityEnabled());
  FLAGS_use_io_priority = true;
  int disabled_lines = 0;
  for (const std::string& l : log.lines()) {
    if (l.rfind("I/O priority support disabled by FLAG for process id ", 0) == 0) ++disabled_lines;
  }
  // Three probes, one line: no other test turns the flag off.
  EXPECT_EQ(disabled_lines, 1);
}

TEST_CASE("priority names are exact and case-sensitive") {
  struct Case {
    const char* name;
    bool found;
    int value;
  };
  const Case cases[] = {
      {"besteffort", true, 10}, {"expedited", true, 50}, {"assured", true, 100},
      {"Expedited", false, 7},  {"", false, 7},          {"assured ", false, 7},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    Priority p = static_cast<Priority>(7);
    EXPECT_EQ(String2Priority(c.name, &p), c.found);
    EXPECT_EQ(static_cast<int>(p), c.value);
  }
}

TEST_CASE("priorities convert to critical request classes and back") {
  struct Case {
    Priority priority;
    int request_class;
  };
  const Case cases[] = {{besteffort, 0}, {expedited, 2}, {assured, 4}};
  for (const Case& c : cases) {
    CAPTURE(c.request_class);
    const base::RequestPriority r = Priority2RequestPriority(c.priority);
    EXPECT_EQ(r.request_class(), c.request_class);
    EXPECT(r.is_critical());
    EXPECT_EQ(RequestPriority2Priority(r), c.priority);
    EXPECT_EQ(RequestPriority2Priority(base::RequestPriority(c.request_class, false)),
              c.priority);
  }
  EXPECT_EQ(RequestPriority2Priority(base::RequestPriority(6, false)), assured);
  EXPECT_EQ(Priority2RequestPriority(RequestPriority2Priority(base::RequestPriority(6, true)))
                .request_class(),
            4);
  EXPECT_DEATH(Priority2RequestPriority(static_cast<Priority>(11)), "Unmapped priority : 11");
  EXPECT_DEATH(RequestPriority2Priority(base::RequestPriority(3, true)),
               "Unmapped request class : 3");
}

TEST_CASE("Fadvise passes advice to the kernel only for attributes 1 to 6") {
  using namespace util_os_core_buffer_cache;
  // On a descriptor that is not open, a call would fail.
  EXPECT_EQ(Fadvise(-1, 0, 0, DEFAULT), SUCCESS);
  EXPECT_EQ(Fadvise(-1, 0, 0, static_cast<AdviseAttribute>(7)), SUCCESS);
  EXPECT_EQ(Fadvise(-1, 0, 0, RANDOM), FAILED);
  const int fd = open("/proc/self/exe", O_RDONLY);
  REQUIRE(fd >= 0);
  for (AdviseAttribute a : {NORMAL, RANDOM, SEQUENTIAL, WILLNEED, DONTNEED, NOREUSE}) {
    CAPTURE(static_cast<int>(a));
    EXPECT_EQ(Fadvise(fd, 0, 4096, a), SUCCESS);
  }
  EXPECT_EQ(Fadvise(fd, 0, -1, SEQUENTIAL), FAILED);  // EINVAL
  close(fd);
}

}  // namespace
}  // namespace util
