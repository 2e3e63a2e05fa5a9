#include "base/signal_handler_switch.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "testing/test.h"

TEST_CASE("ShouldInstallDefaultSignalHandler reads the named list, last match winning") {
  struct Row {
    bool install;
    const char* list;
    const char* group;
    int signo;
    bool expected;
  } rows[] = {
      {true, "failure,profiling,rtselectserver,stackdump", "stackdump", SIGPWR, true},
      {true, "failure,profiling,rtselectserver,stackdump", "failure", SIGSEGV, true},
      {true, "failure,-11", "failure", SIGSEGV, false},
      {true, "failure,-11", "failure", SIGABRT, true},
      {true, "", "failure", SIGSEGV, false},
      {true, "", "hup", SIGHUP, true},
      {true, "", "pipe", SIGPIPE, true},
      {false, "-hup", "hup", SIGHUP, false},
      {false, "-hup", "pipe", SIGPIPE, true},
      {false, "stackdump", "stackdump", SIGPWR, false},
      {true, "30,-stackdump", "stackdump", 30, false},
      {true, "-stackdump,30", "stackdump", 30, true},
      {true, ",,", "stackdump", 30, false},
  };
  const bool saved_install = FLAGS_install_signal_handlers;
  const std::string saved_list = FLAGS_install_named_signal_handlers;
  for (const Row& row : rows) {
    CAPTURE(row.list);
    CAPTURE(row.group);
    FLAGS_install_signal_handlers = row.install;
    FLAGS_install_named_signal_handlers = row.list;
    EXPECT_EQ(ShouldInstallDefaultSignalHandler(row.group, row.signo), row.expected);
  }
  FLAGS_install_signal_handlers = saved_install;
  FLAGS_install_named_signal_handlers = saved_list;
}

TEST_CASE("the alternate signal stack: off unless asked for, at least 16 KiB") {
  EXPECT_FALSE(UseAlternateSignalHandlerStack());
  FLAGS_use_alternate_stack_for_signal_handlers = true;
  EXPECT(UseAlternateSignalHandlerStack());
  const std::string saved_list = FLAGS_install_named_signal_handlers;
  FLAGS_install_named_signal_handlers = "";
  EXPECT_FALSE(UseAlternateSignalHandlerStack());
  FLAGS_install_named_signal_handlers = saved_list;
  FLAGS_use_alternate_stack_for_signal_handlers = false;
  // 16 KiB, or the C library's size where the processor's signal frame
  // needs more.
  const long platform = sysconf(_SC_SIGSTKSZ);
  if (getpagesize() == 4096 && platform <= 16384) {
    EXPECT_EQ(GetRequiredAlternateSignalStackSize(), 16384);
  }
  EXPECT_GE(GetRequiredAlternateSignalStackSize(), std::max(16384L, platform));
  EXPECT_EQ(GetRequiredAlternateSignalStackSize() % getpagesize(), 0);
}
