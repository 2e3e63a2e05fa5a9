#include "stats/ravlin/util/cid_util.h"

#include <string>

#include "base/commandlineflags_access.h"
#include "stats/ravlin/common/ravlin_flags.h"
#include "stats/ravlin/tracing/internal/cid.h"
#include "stats/ravlin/util/tag_text_test_util.h"
#include "testing/fresh_process.h"
#include "testing/test.h"

namespace stats_ravlin {
namespace util {
namespace {

using testing::T;

TEST_CASE("ComposeCIDTag writes the prefix and the three parts, or nothing for three empty ones") {
  struct Row {
    const char* user;
    const char* isolation;
    const char* service;
    const char* tag;
  } rows[] = {
      {"", "", "", ""},
      {"alice", "", "", "[02]cid[03]alice++"},
      {"u", "i", "s", "[02]cid[03]u+i+s"},
      {"", "", "s", "[02]cid[03]++s"},
      {"a.b", "", "", "[02]cid[03]a.b++"},  // not sanitised
  };
  for (const Row& row : rows) {
    CAPTURE(row.tag);
    std::string out = "previous";
    CIDUtil::ComposeCIDTag(row.user, row.isolation, row.service, &out);
    EXPECT_EQ(out, T(row.tag));
  }
}

TEST_CASE("empty CID tags and where a CID counts") {
  struct Row {
    const char* tag;
    bool empty;
    bool has_cid;
  } rows[] = {
      {"", true, false},
      {"[02]cid[03]", true, true},
      {"[02]cid[03]++", true, true},
      {"[02]cid[03]+", false, true},
      {"[02]cid[03]a++", false, true},
      {"[02]k[03]v[02]cid[03]u++", false, false},
      {"[02]cid", false, false},
      {"[02]cidx[03]u", false, false},
  };
  for (const Row& row : rows) {
    CAPTURE(row.tag);
    EXPECT_EQ(CIDUtil::IsEmptyCIDTag(T(row.tag)), row.empty);
    EXPECT_EQ(CIDUtil::HasCID(T(row.tag)), row.has_cid);
  }
}

TEST_CASE("ExtractCIDRelatedTags splits off a leading CID tag") {
  struct Row {
    const char* tags;
    const char* cid;
    const char* rest;
    int result;
  } rows[] = {
      {"[02]cid[03]u+i+s[02]k[03]v", "[02]cid[03]u+i+s", "[02]k[03]v", 10},
      {"[02]cid[03]u+i+s", "[02]cid[03]u+i+s", "", -1},
      {"[02]k[03]v", "", "[02]k[03]v", 0},
      {"", "", "", -1},
      {"[02]k[03]v[02]cid[03]x", "", "[02]k[03]v[02]cid[03]x", 0},
  };
  for (const Row& row : rows) {
    CAPTURE(row.tags);
    const std::string tags = T(row.tags);
    StringPiece cid = "x", second = "x", third = "x", rest = "x";
    EXPECT_EQ(CIDUtil::ExtractCIDRelatedTags(tags, &cid, &second, &third, &rest), row.result);
    EXPECT_EQ(cid, T(row.cid));
    EXPECT_EQ(rest, T(row.rest));
    EXPECT(second.empty());
    EXPECT(third.empty());
  }
}

TEST_CASE("finding the tags after the first") {
  EXPECT_EQ(CIDUtil::FindSecondTag(T("[02]cid[03]x[02]k[03]v")), 6u);
  EXPECT_EQ(CIDUtil::FindSecondTag(T("[02]cid[03]x")), StringPiece::npos);
  EXPECT_EQ(CIDUtil::FindNextTag(T("[02]a[03]1[02]b[03]2"), 0), 0u);
  EXPECT_EQ(CIDUtil::FindNextTag(T("[02]a[03]1[02]b[03]2"), 1), 4u);
  EXPECT_EQ(CIDUtil::FindNextTag(T("[02]a[03]1"), 50), StringPiece::npos);
  StringPiece first, rest;
  const std::string two = T("[02]a[03]1[02]b[03]2");
  CIDUtil::ExtractFirstTag(two, &first, &rest);
  EXPECT_EQ(first, T("[02]a[03]1"));
  EXPECT_EQ(rest, T("[02]b[03]2"));
  const std::string one = T("[02]a[03]1");
  CIDUtil::ExtractFirstTag(one, &first, &rest);
  EXPECT_EQ(first, T("[02]a[03]1"));
  EXPECT(rest.empty());
}

TEST_CASE("DecodeCID splits at the first two plus signs") {
  struct Row {
    const char* text;
    const char* user;
    const char* isolation;
    const char* service;
  } rows[] = {
      {"a+b+c+d", "a", "b", "c+d"}, {"a", "a", "", ""},   {"a+b", "a", "b", ""},
      {"+b+", "", "b", ""},         {"", "", "", ""},      {"++", "", "", ""},
  };
  for (const Row& row : rows) {
    CAPTURE(row.text);
    const DecodedCID cid = DecodeCID(row.text);
    EXPECT_EQ(CidUser(cid), row.user);
    EXPECT_EQ(CidIsolationClass(cid), row.isolation);
    EXPECT_EQ(CidServiceClass(cid), row.service);
  }
}

TEST_CASE("a CID read from its tag views the tag's bytes; CID tags are rebuilt from CIDs") {
  const std::string tag = T("[02]cid[03]u+i+s");
  CID cid;
  CIDUtil::CIDFromCIDTagNoAlloc(tag, &cid);
  EXPECT_EQ(cid.RawToStringPiece().data(), tag.data() + 5);
  EXPECT_EQ(cid.User(), "u");
  EXPECT_EQ(cid.IsolationClass(), "i");
  EXPECT_EQ(cid.ServiceClass(), "s");
  EXPECT_EQ(CIDUtil::CIDTagLength(cid), 10);
  std::string out = "discarded";
  CIDUtil::AddCIDTag(cid, &out);
  EXPECT_EQ(out, tag);
  CIDUtil::CIDFromCIDTagNoAlloc(T("[02]cid[03]"), &cid);
  EXPECT(cid.Empty());
}

TEST_CASE("BuildCID keeps a CID or builds one from the user") {
  CID given;
  given.Build("owner", "gold", "batch");
  CID out;
  bool built = true;
  CIDUtil::BuildCID(given, "bob", "x", "y", &out, &built);
  EXPECT_EQ(out.RawToStringPiece(), "owner+gold+batch");
  EXPECT_FALSE(built);

  const CID empty;
  CIDUtil::BuildCID(empty, "bob", "", "", &out, &built);
  EXPECT_EQ(out.RawToStringPiece(), "bob++");
  EXPECT(built);
  CIDUtil::BuildCID(empty, "", "", "", &out, &built);
  EXPECT_EQ(out.RawToStringPiece(), "++");
  EXPECT_FALSE(built);
}

TEST_CASE("before Initialize there are no overrides") {
  if (!::testing::RunningInFreshProcess("before Initialize there are no overrides")) return;
  FLAGS_ravlin_cid_override_user = "forced";
  CID cid, fallback;
  cid.Build("own", "iso", "svc");
  EXPECT_EQ(CIDUtil::GetRPCCIDUser(cid, fallback), "own");
  EXPECT_EQ(CIDUtil::GetRPCCIDIsolationClass(cid, fallback), "iso");
  EXPECT_EQ(CIDUtil::GetRPCCIDServiceClass(cid, fallback), "svc");
  CIDUtil::Finalize();
  CIDUtil::Initialize();
  EXPECT_EQ(CIDUtil::GetRPCCIDUser(cid, fallback), "forced");
}

TEST_CASE("overrides come from the flags at Initialize and decide each RPC part on its own") {
  FlagSaver saver;
  CID cid, fallback;
  cid.Build("", "gold", "");
  fallback.Build("fb_user", "fb_iso", "fb_svc");

  CIDUtil::Initialize();
  EXPECT(CIDUtil::CidPropagationDisabled());
  // No override, no propagation: the CID's own parts, empty or not.
  EXPECT_EQ(CIDUtil::GetRPCCIDUser(cid, fallback), "");
  EXPECT_EQ(CIDUtil::GetRPCCIDIsolationClass(cid, fallback), "gold");
  EXPECT_EQ(CIDUtil::GetRPCCIDServiceClass(cid, fallback), "");

  FLAGS_ravlin_schedcontext_propagate_outgoing = true;
  EXPECT_EQ(CIDUtil::GetRPCCIDUser(cid, fallback), "fb_user");
  EXPECT_EQ(CIDUtil::GetRPCCIDIsolationClass(cid, fallback), "gold");
  EXPECT_EQ(CIDUtil::GetRPCCIDServiceClass(cid, fallback), "fb_svc");

  // A flag change takes effect only at the next Initialize.
  FLAGS_ravlin_cid_override_user = "u";
  EXPECT_EQ(CIDUtil::GetRPCCIDUser(cid, fallback), "fb_user");
  CIDUtil::Initialize();
  EXPECT_FALSE(CIDUtil::CidPropagationDisabled());
  EXPECT_EQ(CIDUtil::GetRPCCIDUser(cid, fallback), "u");
  EXPECT_EQ(CIDUtil::GetRPCCIDIsolationClass(cid, fallback), "gold");
  EXPECT_EQ(CIDUtil::GetRPCCIDServiceClass(cid, fallback), "fb_svc");

  // Overrides keep their first 128 bytes.
  FLAGS_ravlin_cid_override_service_class = std::string(200, 's');
  CIDUtil::Initialize();
  EXPECT_EQ(CIDUtil::GetRPCCIDServiceClass(cid, fallback), std::string(128, 's'));

  // Finalize empties the overrides; the last Initialize's verdict stays.
  CIDUtil::Finalize();
  EXPECT_FALSE(CIDUtil::CidPropagationDisabled());
  EXPECT_EQ(CIDUtil::GetRPCCIDUser(cid, fallback), "fb_user");

  FLAGS_ravlin_cid_override_user = "";
  FLAGS_ravlin_cid_override_service_class = "";
  FLAGS_ravlin_cid_override_isolation_class = "iso";
  CIDUtil::Initialize();
  EXPECT_FALSE(CIDUtil::CidPropagationDisabled());
  EXPECT_EQ(CIDUtil::GetRPCCIDIsolationClass(cid, fallback), "iso");
}

}  // namespace
}  // namespace util
}  // namespace stats_ravlin
