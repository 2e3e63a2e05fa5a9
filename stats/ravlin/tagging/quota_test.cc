#include "stats/ravlin/tagging/quota.h"

#include <string>
#include <vector>

#include "base/commandlineflags_access.h"
#include "stats/ravlin/common/ravlin_flags.h"
#include "strings/strcat.h"
#include "testing/test.h"

namespace stats_ravlin {
namespace tagging {
namespace {

using util::PreHashedStringPiece;

// Runs one tag list through a new enforcer; "-" stands for a dropped tag.
std::string List(Quota* quota, const char* key, std::initializer_list<const char*> values) {
  Quota::Enforcer enforcer = quota->GetEnforcer();
  std::string out;
  for (const char* value : values) {
    const StringPiece kept = enforcer.ConsiderKeyValue(PreHashedStringPiece(key), value);
    if (!out.empty()) out += ",";
    out += kept.empty() ? "-" : kept.ToString();
  }
  return out;
}

TEST_CASE("each key takes its quota of distinct values per epoch, then DefaultTag once per list") {
  FlagSaver saver;
  FLAGS_ravlin_service_quota_for_incoming_tags = 2;
  Quota quota;
  EXPECT_EQ(List(&quota, "k", {"a", "b"}), "a,b");
  EXPECT_EQ(List(&quota, "k", {"c"}), "DefaultTag");
  EXPECT_EQ(List(&quota, "k", {"c", "d"}), "DefaultTag,-");
  EXPECT_EQ(List(&quota, "k", {"a", "c", "b", "e"}), "a,DefaultTag,b,-");
  // Other keys have quotas of their own.
  EXPECT_EQ(List(&quota, "j", {"c", "d", "e"}), "c,d,DefaultTag");
  EXPECT_EQ(quota.DebugString(),
            "Keys over quota:\nkey j is over quota.  Values:c d\n"
            "key k is over quota.  Values:a b\nTotal: 2 keys over quota.\n");
}

TEST_CASE("quota lists from the flags, later items winning; cid unlimited unless named") {
  FlagSaver saver;
  FLAGS_ravlin_service_quota_for_incoming_tags = 1;
  FLAGS_ravlin_internal_per_key_quota_for_incoming_tags = "a:2,b:5,u:-1";
  FLAGS_ravlin_per_service_quota_for_incoming_tags = "b:0,n:-2,x:y,nocolon,,m:-1";
  Quota quota;
  EXPECT_EQ(List(&quota, "a", {"1", "2", "3"}), "1,2,DefaultTag");
  EXPECT_EQ(List(&quota, "b", {"1"}), "DefaultTag");
  EXPECT_EQ(List(&quota, "u", {"1", "2", "3", "4"}), "1,2,3,4");
  EXPECT_EQ(List(&quota, "m", {"1", "2"}), "1,2");
  EXPECT_EQ(List(&quota, "n", {"1", "2"}), "1,DefaultTag");  // -2 ignored: default 1
  EXPECT_EQ(List(&quota, "x", {"1", "2"}), "1,DefaultTag");
  EXPECT_EQ(List(&quota, "cid", {"1", "2", "3"}), "1,2,3");
  EXPECT_EQ(List(&quota, "cjobid", {"1", "2"}), "1,DefaultTag");
  // Unlimited keys record nothing for the report.
  EXPECT_EQ(quota.DebugString(),
            "Keys over quota:\nkey a is over quota.  Values:1 2\n"
            "key cjobid is over quota.  Values:1\nkey n is over quota.  Values:1\n"
            "key x is over quota.  Values:1\nTotal: 4 keys over quota.\n");

  FLAGS_ravlin_add_job_id = true;
  FLAGS_ravlin_per_service_quota_for_incoming_tags = "cid:1,cjobid:1";
  Quota with_job_id;
  EXPECT_EQ(List(&with_job_id, "cjobid", {"1", "2"}), "1,2");
  EXPECT_EQ(List(&with_job_id, "cid", {"1", "2"}), "1,DefaultTag");
}

TEST_CASE("nothing is enforced or recorded before enough tag lists were considered") {
  FlagSaver saver;
  FLAGS_ravlin_service_quota_for_incoming_tags = 1;
  FLAGS_ravlin_tags_per_delta_before_quota = 5;
  Quota quota;
  EXPECT_EQ(List(&quota, "k", {"a", "b", "c"}), "a,b,c");
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(List(&quota, "k", {"b", "c"}), "b,c");
  // The sixth list: "a" was accepted under quota, "b" and "c" were not.
  EXPECT_EQ(List(&quota, "k", {"a", "b", "c"}), "a,DefaultTag,-");
  EXPECT_EQ(quota.DebugString(),
            "Keys over quota:\nkey k is over quota.  Values:a\nTotal: 1 keys over quota.\n");
}

TEST_CASE("a negative default below -1 accepts no new value once enforcement starts") {
  FlagSaver saver;
  FLAGS_ravlin_service_quota_for_incoming_tags = -2;
  Quota quota;
  EXPECT_EQ(List(&quota, "k", {"a", "b"}), "DefaultTag,-");
  FLAGS_ravlin_service_quota_for_incoming_tags = -1;
  Quota unlimited;
  EXPECT_EQ(List(&unlimited, "k", {"a", "b"}), "a,b");
}

TEST_CASE("an incoming DefaultTag uses no quota and counts as over quota at once") {
  FlagSaver saver;
  FLAGS_ravlin_service_quota_for_incoming_tags = 1;
  FLAGS_ravlin_tags_per_delta_before_quota = 5;
  Quota quota;
  EXPECT_EQ(List(&quota, "k", {"DefaultTag", "DefaultTag"}), "DefaultTag,-");
  EXPECT_EQ(List(&quota, "k", {"DefaultTag", "x"}), "DefaultTag,x");
  EXPECT_EQ(quota.DebugString(),
            "Keys over quota:\nkey k is over quota.  Values:x\nTotal: 1 keys over quota.\n");
}

TEST_CASE("the report lists at most 99 keys over quota but counts them all") {
  FlagSaver saver;
  Quota fresh;
  EXPECT_EQ(fresh.DebugString(), "Keys over quota:\nTotal: 0 keys over quota.\n");
  FLAGS_ravlin_service_quota_for_incoming_tags = 1;
  Quota quota;
  std::vector<std::string> keys;
  for (int i = 0; i < 150; ++i) keys.push_back(StrCat("key", 1000 + i));
  for (const std::string& key : keys) List(&quota, key.c_str(), {"v"});
  List(&quota, "zzz", {});  // no value: not over quota
  const std::string report = quota.DebugString();
  int listed = 0;
  for (size_t p = report.find("is over quota."); p != std::string::npos;
       p = report.find("is over quota.", p + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, 99);
  EXPECT(report.find("key key1098 is over quota.  Values:v\n") != std::string::npos);
  EXPECT(report.find("key1099") == std::string::npos);
  EXPECT(report.find("Total: 150 keys over quota.\n") != std::string::npos);
}

}  // namespace
}  // namespace tagging
}  // namespace stats_ravlin
