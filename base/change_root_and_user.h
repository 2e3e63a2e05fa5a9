// Confinement of a process started with privileges: change the root
// directory, then the group, then the user, as the flags chroot, gid and
// uid say (gid "=uid": the group named like the user, or the user's
// primary group where no group has that name). Each step runs only when the current identity may perform it;
// otherwise it is skipped with a verbose log line. Start-up calls
// ChangeRootAndUser() unless the caller chose the variant without it.
//
//   ChangeRootAndUser();   // --chroot=/jail --uid=svc --gid==uid
//
// Meant for the start-up thread before other threads exist; the identity
// changes apply to the whole process. A failing change is fatal.
#ifndef BASE_CHANGE_ROOT_AND_USER_H_
#define BASE_CHANGE_ROOT_AND_USER_H_

#include <string>

void ChangeRootAndUser();

// Changes the root directory to dir ("env": the value of CHROOT, which is
// then overwritten with zero bytes); true when it did.
bool ChangeRoot(const char* dir);

// Change the group (supplementary groups too) and the user by name; an
// unknown name is fatal.
void SwitchGroup(const char* name);
void SwitchUser(const char* name);

// Whether the process may change its root directory, its group, and its
// user to target.
bool IsChrootUser();
bool IsSetgidUser();
bool IsSetuidUser(const std::string& target);

#endif  // BASE_CHANGE_ROOT_AND_USER_H_
