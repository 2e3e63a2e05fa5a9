#include "util/acl/simple_acl_rep.h"

bool SimpleACLRep::Check(const std::string& acl, const std::string& member,
                         Options* options) {
  return Report(member == acl ? ALLOWED : DENIED, options);
}

SimpleACLRep* GetSimpleACLChecker() { return new SimpleACLRep; }
