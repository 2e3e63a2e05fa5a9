// SimpleACLRep: a checker that allows a member only when it equals the
// list's name byte for byte. Stateless; any thread.
#ifndef UTIL_ACL_SIMPLE_ACL_REP_H_
#define UTIL_ACL_SIMPLE_ACL_REP_H_

#include <string>

#include "util/acl/acl_rep.h"

class SimpleACLRep : public ACLRep {
 public:
  bool Check(const std::string& acl, const std::string& member, Options* options) override;
};

// A new SimpleACLRep; the caller owns it.
SimpleACLRep* GetSimpleACLChecker();

#endif  // UTIL_ACL_SIMPLE_ACL_REP_H_
