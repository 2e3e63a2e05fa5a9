#include "base/build_data.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/build_data_stamps.h"
#include "testing/test.h"

namespace {

bool AllDigits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (!isdigit(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}

TEST_CASE("the host and directory come from user@host:dir") {
  struct Case {
    const char* info;
    const char* host;  // null for a null result
    const char* dir;
  } cases[] = {
      {"u@h:/d", "h", "/d"}, {"u:/d", "", "/d"},        {"u@h", "", ""},
      {"u@:/d", "", "/d"},   {"u:x@h", nullptr, "x@h"}, {"", "", ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.info);
    char buffer[100];
    const char* host = build_data_internal::BuildHostOf(c.info, buffer);
    if (c.host == nullptr) {
      EXPECT(host == nullptr);
    } else {
      REQUIRE(host != nullptr);
      EXPECT_EQ(std::string(host), c.host);
    }
    EXPECT_EQ(std::string(build_data_internal::BuildDirOf(c.info)), c.dir);
  }
}

TEST_CASE("a host of 100 characters or more gives null") {
  char buffer[100];
  const std::string just_fits = "u@" + std::string(99, 'h') + ":/d";
  const char* host =
      build_data_internal::BuildHostOf(just_fits.c_str(), buffer);
  REQUIRE(host != nullptr);
  EXPECT_EQ(strlen(host), 99u);
  const std::string too_long = "u@" + std::string(100, 'h') + ":/d";
  EXPECT(build_data_internal::BuildHostOf(too_long.c_str(), buffer) == nullptr);
}

TEST_CASE("the generated stamps have their documented forms") {
  EXPECT(AllDigits(BuildData::Changelist()));
  EXPECT_EQ(BuildData::ChangelistAsInt(), atoi(BuildData::Changelist()));
  EXPECT(AllDigits(BuildData::ClorbSnapshot()));
  EXPECT_EQ(BuildData::ClorbSnapshotAsInt(), atoi(BuildData::ClorbSnapshot()));
  const std::string timestamp = BuildData::Timestamp();
  EXPECT_EQ(timestamp.compare(0, 9, "Built on "), 0);
  EXPECT(timestamp.find("(" + std::to_string(BuildData::TimestampAsInt()) +
                        ")") != std::string::npos);
  EXPECT_GT(BuildData::TimestampAsInt(), 1600000000);
  EXPECT_EQ(strlen(BuildData::BuildId()), 36u);  // a UUID text
  const std::string info = BuildData::BuildInfo();
  EXPECT(info.find('@') < info.find(':'));
  EXPECT(BuildData::BuildHost() != nullptr);
  EXPECT_EQ(std::string(BuildData::BuildDir()),
            info.substr(info.find(':') + 1));
  EXPECT_EQ(std::string(BuildData::TolmVersion()), std::string(32, '_'));
  EXPECT(BuildData::TolmVersionIfSet() == nullptr);
  EXPECT(BuildData::UnstrippedLocation() == nullptr);
  EXPECT(BuildData::BuildLabel() == nullptr);
  EXPECT(BuildData::BuildClient() == nullptr);
  EXPECT(BuildData::ClientInfo() != nullptr);
  EXPECT_FALSE(BuildData::IsVerifiable());
  EXPECT_FALSE(BuildData::IsCoverageEnabled());
  EXPECT_EQ(std::string(BuildData::FdoType()), "plain");
  EXPECT_EQ(BuildData::BuildDebugMode(), 1);
  EXPECT_EQ(std::string(BuildData::TargetName()), "lib/libquarrow.so");
  EXPECT_EQ(std::string(BuildData::BuildTarget()), "//java:quarrow");
}

TEST_CASE("the workspace status is 0, 1 or 2 with its text") {
  const int status = BuildData::ClientStatus();
  const std::string text = BuildData::ClientStatusAsString();
  EXPECT((status == 0 || status == 1 || status == 2));
  const char* const names[] = {"modified", "mint", "unknown"};
  EXPECT_EQ(text, names[status]);
}

TEST_CASE("BuildInfo is the ninth of the eighteen stamps") {
  EXPECT_EQ(BuildData::BuildInfo(), kVersionStampBuildInfoStr);
  EXPECT_EQ(BuildData::BuildTool(), kVersionStampBuildToolStr);
  EXPECT_EQ(BuildData::BuildId(), kVersionStampBuildIdStr);
}

}  // namespace
