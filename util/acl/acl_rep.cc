#include "util/acl/acl_rep.h"

#include <string>
#include <unordered_map>

#include "base/mutex.h"

namespace {

Mutex acl_rep_registeration_mu(base::LINKER_INITIALIZED);
// Created on first use, never freed.
std::unordered_map<std::string, ACLRep*>* registered_aclreps = nullptr;  // guarded by acl_rep_registeration_mu

}  // namespace

bool ACLRep::Report(Outcome outcome, Options* options) {
  if (options == nullptr) return outcome == ALLOWED;
  if (options->done != nullptr) {
    options->done->Run(outcome);
    options->outcome = PENDING;
    return false;
  }
  options->outcome = outcome;
  return outcome == ALLOWED;
}

void ACLRepRegistration::Register(const std::string& name, ACLRep* rep) {
  MutexLock lock(&acl_rep_registeration_mu);
  if (registered_aclreps == nullptr) {
    registered_aclreps = new std::unordered_map<std::string, ACLRep*>;
  }
  (*registered_aclreps)[name] = rep;
}

ACLRep* ACLRepRegistration::Lookup(const std::string& name) {
  MutexLock lock(&acl_rep_registeration_mu);
  if (registered_aclreps == nullptr) return nullptr;
  auto it = registered_aclreps->find(name);
  return it == registered_aclreps->end() ? nullptr : it->second;
}
