#include "util/acl/memory_acl_rep.h"

MemoryACLRep* MemoryACLRep::Create() { return new MemoryACLRep(false); }

MemoryACLRep* MemoryACLRep::CreateWithDefaultUserAcls() { return new MemoryACLRep(true); }

bool MemoryACLRep::Check(const std::string& acl, const std::string& member,
                         Options* options) {
  Outcome outcome;
  {
    MutexLock lock(&mu_);
    if (default_user_acls_ && acl.size() == 5 + member.size() &&
        acl.compare(0, 5, "user/") == 0 && acl.compare(5, std::string::npos, member) == 0) {
      outcome = ALLOWED;
    } else {
      auto it = acls_.find(acl);
      if (it == acls_.end()) {
        outcome = NO_SUCH_ACL;
      } else {
        outcome = it->second.count(member) != 0 ? ALLOWED : DENIED;
      }
    }
  }
  return Report(outcome, options);
}

void MemoryACLRep::InsertACL(const std::string& acl, const std::set<std::string>& members) {
  MutexLock lock(&mu_);
  acls_[acl] = members;
}

void MemoryACLRep::DeleteACL(const std::string& acl) {
  MutexLock lock(&mu_);
  acls_.erase(acl);
}

void MemoryACLRep::AddACLEntry(const std::string& acl, const std::string& member) {
  MutexLock lock(&mu_);
  acls_[acl].insert(member);
}

void MemoryACLRep::DeleteACLEntry(const std::string& acl, const std::string& member) {
  MutexLock lock(&mu_);
  auto it = acls_.find(acl);
  if (it != acls_.end()) it->second.erase(member);
}
