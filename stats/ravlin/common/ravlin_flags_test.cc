#include "stats/ravlin/common/ravlin_flags.h"

#include <string>

#include "base/commandlineflags_access.h"
#include "testing/test.h"

namespace {

TEST_CASE("the stats-context flags have their types and defaults, computed ones for a JNI host") {
  struct Row {
    const char* name;
    const char* type;
    const char* value;
  } rows[] = {
      // Computed from the host hooks: RavlinJniLinkage is true here, the
      // others false.
      {"ravlin_tagging_hybrid_threshold", "int32", "-1"},
      {"ravlin_cpu_accounting_enabled", "bool", "true"},
      {"ravlin_blacklist_regexp_for_outgoing_tags", "string", ""},
      {"ravlin_add_job_id", "bool", "false"},
      {"ravlin_blacklist_regexp_for_cid", "string", "cid:vastabroot.*|cid:DEFAULT.*"},
      {"ravlin_blacklist_regexp_for_incoming_tags", "string", ""},
      {"ravlin_internal_blacklist_regexp_for_outgoing_tag", "string",
       "ClientLibrary:.*|IncomingMethod:.*|prask:.*|schedc:.*"},
      {"ravlin_service_quota_for_incoming_tags", "int32", "20"},
      {"ravlin_per_service_quota_for_incoming_tags", "string", ""},
      {"ravlin_tags_per_delta_before_quota", "int32", "0"},
      {"ravlin_cid_override_user", "string", ""},
      {"ravlin_cid_override_isolation_class", "string", ""},
      {"ravlin_cid_override_service_class", "string", ""},
      {"ravlin_schedcontext_propagate_outgoing", "bool", "false"},
      {"ravlin_ranking_generation_period_in_secs", "double", "1"},
      {"ravlin_id_long_gc_horizon_in_secs", "double", "60"},
      {"ravlin_id_short_gc_horizon_in_secs", "double", "12"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    CommandLineFlagInfo info;
    REQUIRE(GetCommandLineFlagInfo(row.name, &info));
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.default_value, row.value);
    EXPECT_EQ(info.filename, "stats/ravlin/common/ravlin_flags.cc");
  }
  EXPECT_EQ(FLAGS_ravlin_tagging_hybrid_threshold, -1);
}

TEST_CASE("the built-in per-key quotas are 19 key:quota items between 50 and 200") {
  CommandLineFlagInfo info;
  REQUIRE(GetCommandLineFlagInfo("ravlin_internal_per_key_quota_for_incoming_tags", &info));
  int items = 0;
  size_t start = 0;
  const std::string& value = info.default_value;
  while (start <= value.size()) {
    size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    const std::string item = value.substr(start, end - start);
    CAPTURE(item);
    const size_t colon = item.find(':');
    REQUIRE(colon != std::string::npos);
    const int quota = std::stoi(item.substr(colon + 1));
    EXPECT_GE(quota, 50);
    EXPECT_LE(quota, 200);
    ++items;
    start = end + 1;
  }
  EXPECT_EQ(items, 19);
}

}  // namespace
