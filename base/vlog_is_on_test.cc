// Verbose logging levels. Patterns only accumulate in a process, so each
// case that sets some runs in a child.
#include "base/vlog_is_on.h"

#include <errno.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "base/commandlineflags_access.h"
#include "base/init_tavrel.h"
#include "base/logging.h"
#include "base/time/time.h"
#include "testing/args.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

namespace {

using base::internal::kVLogSiteUnresolved;
using base::internal::VLogEnabled;

// Whether VLOG(level) is on in file, through a fresh site.
bool On(const char* file, int level) {
  int site = kVLogSiteUnresolved;
  return VLogEnabled(&site, level, file);
}

TEST_CASE("a site word packs a signed level and a 16-bit epoch") {
  using base::internal::Site;
  using base::internal::SiteEpoch;
  using base::internal::SiteLevel;
  EXPECT_EQ(Site(-32768, 0), kVLogSiteUnresolved);
  EXPECT_EQ(SiteLevel(kVLogSiteUnresolved), base::internal::kVLogUseFlag);
  EXPECT_EQ(SiteEpoch(kVLogSiteUnresolved), 0);
  EXPECT_EQ(SiteLevel(Site(-3, 0x12345)), -3);
  EXPECT_EQ(SiteEpoch(Site(-3, 0x12345)), 0x2345);
  EXPECT_EQ(SiteLevel(Site(7, 1)), 7);
}

TEST_CASE("without patterns the flag v decides, read on every call") {
  testing::ChildResult r = testing::RunInChild([] {
    int site = kVLogSiteUnresolved;
    printf("%d%d", VLogEnabled(&site, 0, "x.cc"), VLogEnabled(&site, 1, "x.cc"));
    FLAGS_v = 2;  // no epoch change: the cached site still reads v
    printf("%d%d", VLogEnabled(&site, 2, "x.cc"), VLogEnabled(&site, 3, "x.cc"));
  });
  EXPECT_EQ(r.out, "1010");
}

TEST_CASE("vmodule patterns set levels per module name") {
  testing::ChildResult r = testing::RunInChild([] {
    SetCommandLineOption("vmodule", "foo=2,net/*=1,a=1,b,c=x,d=2");
    struct Row {
      const char* file;
      int level;
    };
    const Row rows[] = {
        {"foo.cc", 2},       {"dir/foo.h", 2},      {"foo-inl.h", 2},  {"foo.pb.cc", 2},
        {"foo", 2},          {"foobar.cc", 0},      {"net/x.cc", 1},   {"net/base/y.cc", 1},
        {"base/net.cc", 0},  {"a.cc", 1},           {"d.cc", 2},       {"b.cc", 0},
        {"c.cc", 0},
    };
    for (const Row& row : rows) {
      int level = 0;
      while (On(row.file, level + 1)) ++level;
      printf("%s=%d\n", row.file, level);
    }
  });
  EXPECT_EQ(r.out,
            "foo.cc=2\ndir/foo.h=2\nfoo-inl.h=2\nfoo.pb.cc=2\nfoo=2\nfoobar.cc=0\nnet/x.cc=1\n"
            "net/base/y.cc=1\nbase/net.cc=0\na.cc=1\nd.cc=2\nb.cc=0\nc.cc=0\n");
}

TEST_CASE("the module of foo-inl.h is foo, not foo-inl") {
  testing::ChildResult r = testing::RunInChild([] {
    SetVLOGLevel("bar-inl", 1);
    printf("%d%d", On("bar-inl.h", 1), On("bar.cc", 1));
    SetVLOGLevel("foo", 1);
    printf("%d", On("x/foo-inl.h", 1));
  });
  EXPECT_EQ(r.out, "001");
}

TEST_CASE("SetVLOGLevel returns the old level and reaches cached sites") {
  testing::ChildResult r = testing::RunInChild([] {
    int site = kVLogSiteUnresolved;
    printf("%d ", VLogEnabled(&site, 3, "bar.cc"));
    printf("%d ", SetVLOGLevel("bar", 3));  // no pattern yet: v
    printf("%d ", VLogEnabled(&site, 3, "bar.cc"));
    printf("%d ", SetVLOGLevel("bar", 1));
    printf("%d%d ", VLogEnabled(&site, 1, "bar.cc"), VLogEnabled(&site, 2, "bar.cc"));
    // A pattern that matches the given one supplies the old level.
    SetVLOGLevel("ba*", 5);
    printf("%d", SetVLOGLevel("baz", 4));
  });
  EXPECT_EQ(r.out, "0 0 1 3 10 5");
}

TEST_CASE("of two matching patterns the newer one wins, also after an update") {
  testing::ChildResult r = testing::RunInChild([] {
    SetVLOGLevel("sp*", 1);
    SetVLOGLevel("*am", 3);
    printf("%d%d ", On("spam.cc", 3), On("spam.cc", 4));
    SetVLOGLevel("sp*", 4);  // updating the older record does not move it
    printf("%d%d ", On("spam.cc", 3), On("spam.cc", 4));
    // A pattern that an older one matches supplies the old level and gets
    // no record of its own.
    printf("%d ", SetVLOGLevel("spa", 9));
    printf("%d", On("spa.cc", 5));
  });
  EXPECT_EQ(r.out, "10 10 4 0");
}

TEST_CASE("a vmodule change after start is applied through its validator") {
  testing::ChildResult r = testing::RunInChild([] {
    int site = kVLogSiteUnresolved;
    printf("%d", VLogEnabled(&site, 2, "late.cc"));
    SetCommandLineOption("vmodule", "late=2");
    printf("%d", VLogEnabled(&site, 2, "late.cc"));
  });
  EXPECT_EQ(r.out, "01");
}

TEST_CASE("VLOG keeps errno and logs only when on") {
  testing::ChildResult r = testing::RunInChild([] {
    SetVLOGLevel("vlog_is_on", 1);  // the module of SetVLOGLevel itself
    SetVLOGLevel("vlog_is_on_test", 2);
    errno = 42;
    VLOG(2) << "verbose two";
    VLOG(3) << "verbose three";
    printf("%d", errno);
  });
  EXPECT_EQ(r.out, "42");
  EXPECT(r.err.find("] verbose two\n") != std::string::npos);
  EXPECT_EQ(r.err.find("verbose three"), std::string::npos);
  // With VLOG(1) on for its own module, SetVLOGLevel reports each change.
  EXPECT(r.err.find("RAW: Set VLOG level for \"vlog_is_on\" to 1\n") != std::string::npos);
  EXPECT(r.err.find("RAW: Set VLOG level for \"vlog_is_on_test\" to 2\n") != std::string::npos);
}

TEST_CASE("vlog_burst lets verbose lines out only in the milliseconds it selects") {
  testing::ChildResult r = testing::RunInChild([] {
    FLAGS_vlog_burst = uint64{1} << 62;  // never, in this era
    printf("%d ", On("x.cc", 0));
    FLAGS_vlog_burst = 1;  // odd milliseconds
    int seen[2] = {0, 0};
    int wrong = 0;
    for (int i = 0; i < 1000000 && (seen[0] < 3 || seen[1] < 3); ++i) {
      const int64 before = base::ToUnixMillis(base::Now());
      const bool on = On("x.cc", 0);
      const int64 after = base::ToUnixMillis(base::Now());
      if (before != after) continue;
      ++seen[before & 1];
      if (on != ((before & 1) == 1)) ++wrong;
    }
    printf("%d %d", seen[0] >= 3 && seen[1] >= 3, wrong);
  });
  EXPECT_EQ(r.out, "0 1 0");
}

TEST_CASE("start-up applies the vmodule of the command line") {
  testing::TempDir log_dir;
  testing::ChildResult r = testing::RunInChild([&] {
    std::vector<std::string> args = {"prog", "--silent_init", "--log_dir=" + log_dir.path(),
                                     "--vmodule=from_flags=3"};
    testing::Args argv(args);
    InitTavrelExceptChangeRootAndUser("", argv.argc(), argv.argv(), true);
    printf("%d%d", On("from_flags.cc", 3), On("from_flags.cc", 4));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "10");
}

}  // namespace
