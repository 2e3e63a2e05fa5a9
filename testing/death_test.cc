#include "testing/death.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <thread>

#include "testing/temp_dir.h"

namespace {

TEST_CASE("RunInChild reports a normal end, its exit code and both streams") {
  testing::ChildResult r = testing::RunInChild([] {
    fputs("to stdout", stdout);
    fputs("to stderr", stderr);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "to stdout");
  EXPECT_EQ(r.err, "to stderr");
  EXPECT_FALSE(r.died());
}

TEST_CASE("RunInChild reports exit codes and signals") {
  struct Row {
    void (*body)();
    bool exited;
    int code_or_signal;
  };
  const Row rows[] = {
      {[] { exit(3); }, true, 3},
      {[] { _exit(1); }, true, 1},
      {[] { abort(); }, false, SIGABRT},
      {[] { raise(SIGSEGV); }, false, SIGSEGV},
  };
  for (const Row& row : rows) {
    CAPTURE(row.code_or_signal);
    testing::ChildResult r = testing::RunInChild(row.body);
    EXPECT_EQ(r.exited, row.exited);
    EXPECT_EQ(row.exited ? r.exit_code : r.signal, row.code_or_signal);
    EXPECT(r.died());
  }
}

TEST_CASE("RunInChild kills a child that outlives its time limit") {
  testing::ChildResult r = testing::RunInChild([] { pause(); }, 1);
  EXPECT(r.timed_out);
  EXPECT_FALSE(r.died());
}

TEST_CASE("RunInChild kills a child that wrote and then hangs at its time limit") {
  testing::ChildResult r = testing::RunInChild([] {
    fputs("started", stderr);
    pause();
  }, 1);
  EXPECT(r.timed_out);
  EXPECT_EQ(r.err, "started");
}

TEST_CASE("RunInChild captures output larger than a pipe buffer") {
  testing::ChildResult r = testing::RunInChild([] {
    for (int i = 0; i < 100000; ++i) fputs("0123456789", stderr);
    abort();
  });
  EXPECT_EQ(r.err.size(), 1000000u);
  EXPECT_EQ(r.signal, SIGABRT);
}

TEST_CASE("EXPECT_DEATH and EXPECT_EXIT match stderr text") {
  EXPECT_DEATH(
      {
        fputs("fatal: the text\n", stderr);
        abort();
      },
      "the text");
  EXPECT_EXIT(
      {
        fputs("bye", stderr);
        exit(7);
      },
      7, "bye");
  testing::ChildResult quiet = testing::RunInChild([] { abort(); });
  EXPECT_FALSE(testing::DiedWith(quiet, "missing text"));
  EXPECT_FALSE(testing::ExitedWith(quiet, 0, ""));
}

TEST_CASE("RunInChild works while other threads of the parent run") {
  std::thread busy([] { usleep(200000); });
  EXPECT_DEATH(abort(), "");
  busy.join();
}

TEST_CASE("TempDir is created, holds files and is removed with them") {
  std::string path;
  {
    testing::TempDir dir;
    path = dir.path();
    testing::WriteFileOrDie(dir.File("a"), "contents");
    EXPECT_EQ(testing::ReadFileOrDie(dir.File("a")), "contents");
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
