// MemoryACLRep: access-control lists held in memory, list name to a set of
// member names. Optionally every member also belongs implicitly to the
// list "user/" followed by its own name.
//
//   std::unique_ptr<MemoryACLRep> acls(MemoryACLRep::Create());
//   acls->AddACLEntry("admins", "alice");
//   acls->CheckNoOptions("admins", "alice");   // true
//
// Thread-safe: every operation holds the store's mutex; a done callback
// runs after it is released.
#ifndef UTIL_ACL_MEMORY_ACL_REP_H_
#define UTIL_ACL_MEMORY_ACL_REP_H_

#include <map>
#include <set>
#include <string>

#include "base/mutex.h"
#include "util/acl/acl_rep.h"

class MemoryACLRep : public ACLRep {
 public:
  // New empty stores; the caller owns them.
  static MemoryACLRep* Create();
  static MemoryACLRep* CreateWithDefaultUserAcls();

  bool Check(const std::string& acl, const std::string& member, Options* options) override;

  // The list afterwards holds exactly members.
  void InsertACL(const std::string& acl, const std::set<std::string>& members);
  void DeleteACL(const std::string& acl);
  // Creates the list when missing.
  void AddACLEntry(const std::string& acl, const std::string& member);
  // The list stays, possibly empty.
  void DeleteACLEntry(const std::string& acl, const std::string& member);

 private:
  explicit MemoryACLRep(bool default_user_acls) : default_user_acls_(default_user_acls) {}

  std::map<std::string, std::set<std::string>> acls_;  // guarded by mu_
  Mutex mu_;
  const bool default_user_acls_;
};

#endif  // UTIL_ACL_MEMORY_ACL_REP_H_
