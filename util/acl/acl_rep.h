// ACLRep: the interface through which the system asks whether a member (a
// user name) belongs to a named access-control list, and the process-wide
// registry of such checkers by name.
//
//   ACLRep* acls = ACLRepRegistration::Lookup("default");
//   if (acls != nullptr && acls->CheckNoOptions("admins", user)) ...
//
// With options whose done callback is set, the answer goes to the callback
// and Check returns false, leaving the options' outcome PENDING. The
// registry is thread-safe and does not own what it holds; a looked-up
// checker is used without the registry's lock.
#ifndef UTIL_ACL_ACL_REP_H_
#define UTIL_ACL_ACL_REP_H_

#include <string>

#include "base/callback.h"
#include "base/integral_types.h"

class ACLRep {
 public:
  enum Outcome : int {
    ALLOWED = 0,      // the member is in the list
    STALE = 1,        // positive, but resting on stale data
    DENIED = 2,       // the list exists and does not hold the member
    PENDING = 3,      // the answer goes to the options' callback
    NO_SUCH_ACL = 4,  // no list of that name
    NO_ANSWER = 5,    // a fresh options record
  };

  struct Options {
    Outcome outcome = NO_ANSWER;
    // When set, the answer is delivered here; owned by the checker from the
    // call on (a one-shot callback deletes itself when it runs).
    Callback1<Outcome>* done = nullptr;
    // Copied along by wrappers; read by no checker here.
    int32 reserved = 0;
  };

  // True exactly when the answer is ALLOWED; options may be null.
  virtual bool Check(const std::string& acl, const std::string& member, Options* options) = 0;
  virtual ~ACLRep() = default;

  bool CheckNoOptions(const std::string& acl, const std::string& member) {
    return Check(acl, member, nullptr);
  }

 protected:
  // Hands an outcome computed without the options to the caller: straight
  // back, into the options' outcome, or to their done callback.
  static bool Report(Outcome outcome, Options* options);
};

class ACLRepRegistration {
 public:
  // Stores rep under name, replacing any earlier entry; rep is not owned.
  static void Register(const std::string& name, ACLRep* rep);
  // The checker registered under name, or null.
  static ACLRep* Lookup(const std::string& name);
};

#endif  // UTIL_ACL_ACL_REP_H_
