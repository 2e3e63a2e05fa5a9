#include "base/condition.h"

#include "base/callback.h"

const Condition Condition::kTrue;

Condition::Condition(ResultCallback<bool>* callback)
    : eval_(&CastAndCallMethod<ResultCallback<bool>,
                               bool (ResultCallback<bool>::*)()>),
      function_(nullptr),
      arg_(callback) {
  callback->CheckIsRepeatable();
  StoreMethod(&ResultCallback<bool>::Run);
}

bool Condition::GuaranteedEqual(const Condition* a, const Condition* b) {
  if (a == nullptr) return b == nullptr || b->eval_ == nullptr;
  if (b == nullptr || b->eval_ == nullptr) return a->eval_ == nullptr;
  return a->eval_ == b->eval_ && a->function_ == b->function_ &&
         a->arg_ == b->arg_ && a->method_[0] == b->method_[0] &&
         (a->method_[0] == 0 || a->method_[1] == b->method_[1]);
}
