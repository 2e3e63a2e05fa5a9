#include "base/change_root_and_user.h"

#include <errno.h>
#include <grp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/nss_info.h"
#include "base/site_settings.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"

DECLARE_string(chroot);
DECLARE_string(gid);
DECLARE_string(uid);
DECLARE_bool(silent_init);

namespace {

template <size_t N>
bool IsListed(const std::string& name, const char* const (&list)[N]) {
  for (const char* entry : list) {
    if (name == entry) return true;
  }
  return false;
}

// The name of the real group, for the log only; retried while the name
// service fails.
std::string OldGroupName() {
  const int kTries = 48;
  NSSGroupById group;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    if (group.Lookup(getgid())) return group.data()->gr_name;
    if (attempt < kTries) {
      VLOG(1) << "getgrgid failed on try " << attempt
              << " - sleeping for 200ms and retrying";
      usleep(200000);
    }
  }
  LOG(ERROR) << "Could not successfully call getgrgid after " << kTries << " attempts.";
  return "\"unknown\"";
}

// The group that "=uid" stands for: the group named like the user, or,
// where the system names the user's primary group differently ("nogroup"
// for "nobody"), that group.
std::string GroupOfUser(const std::string& user_name) {
  NSSGroupByName same_name;
  if (user_name.empty() || same_name.Lookup(user_name)) return user_name;
  NSSUserByName user;
  NSSGroupById primary;
  if (user.Lookup(user_name) && primary.Lookup(user.data()->pw_gid)) {
    return primary.data()->gr_name;
  }
  return user_name;
}

}  // namespace

void ChangeRootAndUser() {
  bool changed_root = false;
  if (!FLAGS_chroot.empty()) changed_root = ChangeRoot(FLAGS_chroot.c_str());
  if (FLAGS_gid == "=uid") FLAGS_gid = GroupOfUser(FLAGS_uid);
  if (!FLAGS_gid.empty()) SwitchGroup(FLAGS_gid.c_str());
  if (!FLAGS_uid.empty()) SwitchUser(FLAGS_uid.c_str());
  if (!FLAGS_silent_init && changed_root) {
    VLOG(1) << "Changed root directory to " << FLAGS_chroot;
  }
}

bool ChangeRoot(const char* dir) {
  if (!FLAGS_silent_init) {
    VLOG(1) << "Attempt to chroot with uid:" << getuid() << MyUserName();
  }
  const char* root_dir = dir;
  char* from_env = nullptr;
  if (strcmp(dir, "env") == 0) {
    from_env = getenv("CHROOT");
    root_dir = from_env;
    CHECK(root_dir) << ": --chroot=env, but no $CHROOT variable";
  }
  if (!IsChrootUser()) {
    if (!FLAGS_silent_init) {
      VLOG(1) << "Not running with correct permissions. uid:" << getuid()
              << " No attempt to change root directory to " << root_dir;
    }
    return false;
  }
  CHECK(chroot(root_dir) == 0) << "Failed to chroot to " << root_dir << ": "
                               << strerror(errno);
  CHECK(chdir("/") == 0) << "Failed chdir: " << strerror(errno);
  if (from_env != nullptr) memset(from_env, 0, strlen(from_env));
  return true;
}

void SwitchGroup(const char* groupname) {
  NSSGroupByName group;
  CHECK(group.Lookup(groupname)) << " Group " << groupname << " not found";
  const gid_t new_gid = group.data()->gr_gid;
  if (!FLAGS_silent_init && VLOG_IS_ON(1)) {
    const std::string old_name = OldGroupName();
    VLOG(1) << "Attempt to change groupid from " << old_name << ":" << getgid() << " to "
            << groupname << ":" << new_gid;
  }
  if (!IsSetgidUser()) {
    if (!FLAGS_silent_init) {
      VLOG(1) << "UID " << getuid() << " does not have enough capabilities "
              << "for setgid() call. NOT changing to group " << groupname;
    }
    return;
  }
  const int dumpable = prctl(PR_GET_DUMPABLE);
  const size_t group_count = 1;
  const gid_t group_list[1] = {new_gid};
  CHECK_EQ(setgroups(group_count, group_list), 0) << " setgroups failed for " << group_count
                                                  << ":" << new_gid;
  CHECK(setgid(new_gid) != -1) << " Failed setgid(" << new_gid << ")";
  if (dumpable == 1) prctl(PR_SET_DUMPABLE, 1);
  if (!FLAGS_silent_init) VLOG(1) << "Changed to group " << groupname;
}

void SwitchUser(const char* username) {
  NSSUserByName user;
  CHECK(user.Lookup(username)) << " User " << username << " not found";
  const uid_t new_uid = user.data()->pw_uid;
  if (!FLAGS_silent_init) {
    VLOG(1) << "Attempt to change userid from " << MyUserName() << ":" << getuid() << " to: "
            << username << ":" << new_uid;
  }
  if (!IsSetuidUser(username)) {
    if (!FLAGS_silent_init) {
      VLOG(1) << "UID " << getuid() << " does not have enough capabilities "
              << "for setuid() call to user " << username << ". Skipping";
    }
    return;
  }
  const int dumpable = prctl(PR_GET_DUMPABLE);
  PCHECK(setuid(new_uid) != -1) << ": Failed to setuid to " << new_uid;
  if (dumpable == 1) prctl(PR_SET_DUMPABLE, 1);
  if (!FLAGS_silent_init) VLOG(1) << "Changed to user " << username;
  if (strcmp(username, "nobody") == 0) {
    LOG(ERROR) << "Switching to user nobody, ZEPH will not work"
               << " (consider using --uid=)";
  }
}

bool IsChrootUser() {
  const std::string me = MyUserName();
  return me == "root" || IsListed(me, base::site::kChrootUsers);
}

bool IsSetgidUser() { return getuid() == 0; }

bool IsSetuidUser(const std::string& target) {
  const std::string me = MyUserName();
  if (me == "root") return true;
  return IsListed(me, base::site::kSetuidUsers) && target != "nobody";
}
