#include "base/change_root_and_user.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

DECLARE_string(chroot);
DECLARE_string(gid);
DECLARE_string(uid);
DECLARE_int32(v);

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

uid_t NobodyUid() {
  const passwd* p = getpwnam("nobody");
  return p != nullptr ? p->pw_uid : 65534;
}

gid_t NobodyGid() {
  const passwd* p = getpwnam("nobody");
  return p != nullptr ? p->pw_gid : 65534;
}

// The group "=uid" gives for nobody: "nobody", or its primary group
// ("nogroup" here) where no group has that name.
std::string NobodyGroup() {
  if (getgrnam("nobody") != nullptr) return "nobody";
  const group* g = getgrgid(NobodyGid());
  return g != nullptr ? g->gr_name : "nobody";
}

}  // namespace

// Identity changes happen in children only; the privileged branches need
// an effective user id of 0.

TEST_CASE("with the default flags a non-root user changes nothing and says why") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (geteuid() == 0) {
      // Become an unprivileged user first.
      REQUIRE(setgid(NobodyGid()) == 0);
      REQUIRE(setuid(NobodyUid()) == 0);
    }
    FLAGS_v = 1;
    const uid_t before = getuid();
    printf("%d%d%d ", IsChrootUser(), IsSetgidUser(), IsSetuidUser("someone"));
    ChangeRootAndUser();
    printf("%s %d", FLAGS_gid.c_str(), getuid() == before);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_EQ(r.out, "000 " + NobodyGroup() + " 1");
  const std::string uid = std::to_string(NobodyUid());
  EXPECT(Has(r.err, "UID " + uid + " does not have enough capabilities for setgid() call. "
                    "NOT changing to group " + NobodyGroup()));
  EXPECT(Has(r.err, "UID " + uid + " does not have enough capabilities for setuid() call to "
                    "user nobody. Skipping"));
  EXPECT(Has(r.err, "Attempt to change userid from nobody:" + uid + " to: nobody:" + uid));

}

TEST_CASE("as root the defaults switch group and user to nobody") {
  if (geteuid() != 0) return;
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_v = 1;
    printf("%d%d%d ", IsChrootUser(), IsSetgidUser(), IsSetuidUser("nobody"));
    ChangeRootAndUser();
    gid_t groups[4];
    const int n = getgroups(4, groups);
    printf("%d %d %d %d", getuid() == NobodyUid(), getgid() == NobodyGid(), n,
           n == 1 && groups[0] == NobodyGid());
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_EQ(r.out, "111 1 1 1 1");
  EXPECT(Has(r.err, "Changed to group " + NobodyGroup()));
  EXPECT(Has(r.err, "Changed to user nobody"));
  EXPECT(Has(r.err, "Switching to user nobody, ZEPH will not work (consider using --uid=)"));
  EXPECT(Has(r.err, "Attempt to change groupid from root:0 to " + NobodyGroup() + ":"));
}

TEST_CASE("an empty uid changes neither group nor user") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_v = 1;
    FLAGS_uid = "";
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    ChangeRootAndUser();
    printf("[%s] %d %d", FLAGS_gid.c_str(), getuid() == uid, getgid() == gid);
  });
  EXPECT_EQ(r.out, "[] 1 1");
  EXPECT_FALSE(Has(r.err, "Attempt to change"));
}

TEST_CASE("--chroot=env takes the root from CHROOT and wipes the variable") {
  if (geteuid() != 0) return;
  testing::TempDir tmp;
  const int fd = open(tmp.File("inside-the-jail").c_str(), O_CREAT | O_WRONLY, 0644);
  REQUIRE(fd >= 0);
  close(fd);
  const testing::ChildResult r = testing::RunInChild([&] {
    FLAGS_v = 1;
    setenv("CHROOT", tmp.path().c_str(), 1);
    const size_t length = tmp.path().size();
    FLAGS_chroot = "env";
    FLAGS_uid = "";
    ChangeRootAndUser();
    const char* value = getenv("CHROOT");
    bool wiped = value != nullptr;
    for (size_t i = 0; wiped && i < length; ++i) wiped = value[i] == '\0';
    char cwd[64];
    printf("%d %d %s", access("/inside-the-jail", F_OK) == 0, wiped, getcwd(cwd, sizeof cwd));
  });
  EXPECT_EQ(r.out, "1 1 /");
  EXPECT(Has(r.err, "Changed root directory to env"));
  EXPECT(Has(r.err, "Attempt to chroot with uid:0root"));
}

TEST_CASE("fatal set-up errors") {
  const struct {
    const char* chroot;
    const char* gid;
    const char* uid;
    const char* message;
  } cases[] = {
      {"env", "", "", "Check failed: root_dir : --chroot=env, but no $CHROOT variable"},
      {"", "no-such-group-here", "", "Check failed: group.Lookup(groupname)  Group "
                                     "no-such-group-here not found"},
      {"", "", "no-such-user-here", "Check failed: user.Lookup(username)  User "
                                    "no-such-user-here not found"},
      {"/no/such/jail", "", "", "Failed to chroot to /no/such/jail: No such file or directory"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.message);
    if (strcmp(c.chroot, "/no/such/jail") == 0 && geteuid() != 0) continue;
    EXPECT_DEATH(
        {
          unsetenv("CHROOT");
          FLAGS_chroot = c.chroot;
          FLAGS_gid = c.gid;
          FLAGS_uid = c.uid;
          ChangeRootAndUser();
        },
        c.message);
  }
}
