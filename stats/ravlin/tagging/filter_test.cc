#include "stats/ravlin/tagging/filter.h"

#include <string>

#include "base/commandlineflags_access.h"
#include "stats/ravlin/common/clock.h"
#include "stats/ravlin/common/ravlin_flags.h"
#include "stats/ravlin/tagging/epoch_gc.h"
#include "stats/ravlin/util/tag_text_test_util.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace stats_ravlin {
namespace tagging {
namespace {

using util::testing::T;

int flag_changes = 0;
void CountFlagChange() { ++flag_changes; }

// Sets the filters up once per process, outside any FlagSaver (which
// would take the validators away again).
void EnsureFilters() {
  static const bool registered = [] {
    common::Clock::InitWithSimulatedClock();
    CreateGCInstance();
    return Filter::RegisterAndRunFlagValidators(&CountFlagChange);
  }();
  REQUIRE(registered);
}

// Which of the keys a matcher lets through ("-" for a null matcher).
std::string Verdicts(const Filter::Matcher* matcher, std::initializer_list<const char*> keys) {
  if (matcher == nullptr) return "-";
  std::string out;
  for (const char* key : keys) out += matcher->Allowed(key) ? "+" : "x";
  return out;
}

TEST_CASE("the default filters block exactly cjobid incoming and four keys outgoing") {
  EnsureFilters();
  RavlinEpochGCLock lock(GetGCInstance());
  EXPECT_EQ(Verdicts(Filter::GetIncomingKeyMatcher(), {"cjobid", "cjobidx", "cjob", "method", ""}),
            "x++++");
  EXPECT_EQ(Verdicts(Filter::GetOutgoingKeyMatcher(),
                     {"ClientLibrary", "IncomingMethod", "prask", "schedc", "praskx",
                      "ClientLibrar", "schedcontext", "method"}),
            "xxxx++++");
  struct Row {
    const char* tag;
    bool allowed;
  } cids[] = {
      {"[02]cid[03]vastabroot++", false}, {"[02]cid[03]vastabroot_x+a+b", false},
      {"[02]cid[03]DEFAULT++", false},    {"[02]cid[03]default++", true},
      {"[02]cid[03]alice++", true},       {"[02]cid[03]", true},
  };
  for (const Row& row : cids) {
    CAPTURE(row.tag);
    EXPECT_EQ(Filter::AllowedCIDTag(T(row.tag)), row.allowed);
  }
}

TEST_CASE("flag values at run time install new matchers or leave the old one in force") {
  EnsureFilters();
  FlagSaver saver;
  const int changes = flag_changes;
  struct Row {
    const char* flag;
    const char* value;
    bool accepted;
    const char* message;  // logged when refused
  } rows[] = {
      {"ravlin_blacklist_regexp_for_outgoing_tags", "foo.*:.*", true, nullptr},
      {"ravlin_blacklist_regexp_for_outgoing_tags", "a.b:.*", false,
       "ravlin_blacklist_regexp_for_outgoing_tags no longer supports regular expressions.  "
       "Use format foo:.*|bar.*:.*|..."},
      {"ravlin_blacklist_regexp_for_outgoing_tags", "foo", false,
       "ravlin_blacklist_regexp_for_outgoing_tags should be of format foo:.*|bar.*:.*|..."},
      {"ravlin_blacklist_regexp_for_outgoing_tags", "foo:bar", false,
       " should be of format foo:.*|bar.*:.*|..."},
      {"ravlin_blacklist_regexp_for_incoming_tags", "x:.*||y:.*", false,
       " should be of format foo:.*|bar.*:.*|..."},
      {"ravlin_blacklist_regexp_for_cid", "cid:ab", false,
       "ravlin_blacklist_regexp_for_cid should be of format cid:foo.*|...|cid:bar.*"},
      {"ravlin_blacklist_regexp_for_cid", "cid:", false, " should be of format cid:foo.*|...|cid:bar.*"},
      {"ravlin_blacklist_regexp_for_cid", "cid:a.b.*", false, " no longer supports regular expressions."},
      {"ravlin_blacklist_regexp_for_cid", "cid:a-b/c.*", true, nullptr},
  };
  const std::string outgoing_before = FLAGS_ravlin_blacklist_regexp_for_outgoing_tags;
  for (const Row& row : rows) {
    CAPTURE(row.flag);
    CAPTURE(row.value);
    ::testing::LogLines log;
    EXPECT_EQ(!SetCommandLineOption(row.flag, row.value).empty(), row.accepted);
    if (row.message != nullptr) EXPECT_EQ(log.Count(row.message), 1);
  }
  // The refused values changed nothing: the last accepted ones rule.
  EXPECT_EQ(FLAGS_ravlin_blacklist_regexp_for_outgoing_tags, "foo.*:.*");
  EXPECT_EQ(FLAGS_ravlin_blacklist_regexp_for_cid, "cid:a-b/c.*");
  EXPECT_EQ(flag_changes, changes + 2);
  {
    RavlinEpochGCLock lock(GetGCInstance());
    EXPECT_EQ(Verdicts(Filter::GetOutgoingKeyMatcher(), {"foo", "foobar", "fo", "prask", "x"}),
              "xx+x+");
    EXPECT_FALSE(Filter::AllowedCIDTag(T("[02]cid[03]a-b/c/d++")));
    EXPECT(Filter::AllowedCIDTag(T("[02]cid[03]vastabroot++")));
  }
  // Matchers replaced are freed once no section can see them.
  GetGCInstance()->WaitForInProgressOperationsToLeave();
  EXPECT(!SetCommandLineOption("ravlin_blacklist_regexp_for_outgoing_tags", outgoing_before.c_str())
              .empty());
  EXPECT(!SetCommandLineOption("ravlin_blacklist_regexp_for_cid", "cid:vastabroot.*|cid:DEFAULT.*")
              .empty());
}

TEST_CASE("the job id key is blocked only while no job id tag is added; cid:.* blocks every CID") {
  EnsureFilters();
  FlagSaver saver;
  FLAGS_ravlin_add_job_id = true;
  REQUIRE(Filter::ValidateFlag("ravlin_blacklist_regexp_for_incoming_tags", ""));
  EXPECT(Filter::GetIncomingKeyMatcher() == nullptr);
  REQUIRE(Filter::ValidateFlag("ravlin_blacklist_regexp_for_incoming_tags", "a:.*"));
  {
    RavlinEpochGCLock lock(GetGCInstance());
    EXPECT_EQ(Verdicts(Filter::GetIncomingKeyMatcher(), {"a", "cjobid"}), "x+");
  }
  FLAGS_ravlin_add_job_id = false;
  REQUIRE(Filter::ValidateFlag("ravlin_blacklist_regexp_for_incoming_tags", "a:.*"));
  {
    RavlinEpochGCLock lock(GetGCInstance());
    EXPECT_EQ(Verdicts(Filter::GetIncomingKeyMatcher(), {"a", "cjobid"}), "xx");
  }
  REQUIRE(Filter::ValidateFlag("ravlin_blacklist_regexp_for_cid", "cid:.*"));
  EXPECT_FALSE(Filter::AllowedCIDTag(T("[02]cid[03]")));
  EXPECT_FALSE(Filter::AllowedCIDTag(T("[02]cid[03]anyone++")));
  REQUIRE(Filter::ValidateFlag("ravlin_blacklist_regexp_for_cid", ""));
  EXPECT(Filter::AllowedCIDTag(T("[02]cid[03]vastabroot++")));
  REQUIRE(Filter::ValidateFlag("ravlin_blacklist_regexp_for_incoming_tags", ""));
  REQUIRE(Filter::ValidateFlag("ravlin_blacklist_regexp_for_cid", "cid:vastabroot.*|cid:DEFAULT.*"));
}

TEST_CASE("an unknown filter flag is refused as a bug") {
  EnsureFilters();
  ::testing::LogLines log;
  EXPECT_FALSE(Filter::ValidateFlag("ravlin_no_such_filter", "a:.*"));
  EXPECT_EQ(log.Count("Ravlin bug.  No known filter: ravlin_no_such_filter"), 1);
}

TEST_CASE("a bad filter flag value at start-up stops the process") {
  EXPECT_DEATH(
      (FLAGS_ravlin_blacklist_regexp_for_outgoing_tags = "foo",
       common::Clock::InitWithSimulatedClock(), CreateGCInstance(),
       Filter::RegisterAndRunFlagValidators(&CountFlagChange)),
      "Check failed: ::RegisterFlagValidator(flagvar, Filter::ValidateFlag) && "
      "Filter::ValidateFlag(flagname, *flagvar) Invalid value for "
      "FLAGS_ravlin_blacklist_regexp_for_outgoing_tags: foo");
}

}  // namespace
}  // namespace tagging
}  // namespace stats_ravlin
