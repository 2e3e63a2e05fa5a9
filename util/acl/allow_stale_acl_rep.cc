#include "util/acl/allow_stale_acl_rep.h"

#include "base/callback_factories.h"

namespace {

ACLRep::Outcome StaleAsAllowed(ACLRep::Outcome outcome) {
  return outcome == ACLRep::STALE ? ACLRep::ALLOWED : outcome;
}

void RunWithStaleAsAllowed(Callback1<ACLRep::Outcome>* done, ACLRep::Outcome outcome) {
  done->Run(StaleAsAllowed(outcome));
}

class AllowStaleACLRepClass : public ACLRep {
 public:
  AllowStaleACLRepClass(ACLRep* rep, bool owned) : rep_(rep), owned_(owned) {}
  ~AllowStaleACLRepClass() override {
    if (owned_) delete rep_;
  }

  bool Check(const std::string& acl, const std::string& member, Options* options) override {
    Options local;
    Options* chosen = &local;
    if (options != nullptr && options->done != nullptr) {
      local = *options;
      local.done = NewCallback(&RunWithStaleAsAllowed, options->done);
      options->outcome = PENDING;
    } else if (options != nullptr) {
      chosen = options;
    }
    rep_->Check(acl, member, chosen);
    chosen->outcome = StaleAsAllowed(chosen->outcome);
    return chosen->outcome == ALLOWED;
  }

 private:
  ACLRep* const rep_;
  const bool owned_;
};

}  // namespace

ACLRep* AllowStaleACLRep(ACLRep* rep) { return new AllowStaleACLRepClass(rep, true); }

ACLRep* AllowStaleACLRepNoOwnership(ACLRep* rep) {
  return new AllowStaleACLRepClass(rep, false);
}
