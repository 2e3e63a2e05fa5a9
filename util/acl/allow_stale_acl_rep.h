// A wrapper around another checker that treats stale positive answers
// (STALE) as ALLOWED, also on the way to a done callback.
//
//   std::unique_ptr<ACLRep> lenient(AllowStaleACLRep(remote_checker));
//
// The caller owns the wrapper; AllowStaleACLRep's wrapper also owns (and
// deletes) the wrapped checker, AllowStaleACLRepNoOwnership's does not.
// Holds no state of its own.
#ifndef UTIL_ACL_ALLOW_STALE_ACL_REP_H_
#define UTIL_ACL_ALLOW_STALE_ACL_REP_H_

#include "util/acl/acl_rep.h"

ACLRep* AllowStaleACLRep(ACLRep* rep);
ACLRep* AllowStaleACLRepNoOwnership(ACLRep* rep);

#endif  // UTIL_ACL_ALLOW_STALE_ACL_REP_H_
